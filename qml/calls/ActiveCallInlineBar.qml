import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The active call above the home pages and the chat pages: icon, title,
// status, mute and end. Takes no space without a call; a tap elsewhere on
// it opens the call page.
Item {
    id: bar
    objectName: "activeCallBar"

    required property VelkariController controller
    readonly property alias callState: callState

    implicitHeight: callState.hasCall ? 64 : 0
    visible: callState.hasCall

    ActiveCallState { id: callState; controller: bar.controller }

    // The bar's contents exist from the first call on: a page without a
    // call (nearly every page) does not build them.
    Loader {
        property bool built: false
        anchors.fill: parent
        active: callState.hasCall || built
        onLoaded: built = true
        sourceComponent: Component {
            Item {
                Rectangle {
                    anchors.fill: parent
                    color: Theme.panel
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Theme.borderWidth
                        color: Theme.border
                    }
                }

                MouseArea {
                    objectName: "openCallArea"
                    anchors.fill: parent
                    onClicked: CallPages.openActiveCallPage(bar)
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 12
                    spacing: 12

                    Icon {
                        name: callState.roomCall ? "groups" : "call"
                        color: Theme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "barTitle"
                            Layout.fillWidth: true
                            text: callState.title
                            color: Theme.text
                            font.weight: Font.Bold
                            font.pixelSize: Theme.bodyLarge
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Label {
                            objectName: "barStatus"
                            Layout.fillWidth: true
                            text: callState.pushToTalkHint !== "" ? callState.status + " · " + callState.pushToTalkHint
                                                                  : callState.status
                            color: Theme.dimText
                            font.pixelSize: Theme.bodySmall
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    AsyncIconButton {
                        objectName: "barMuteButton"
                        iconName: callState.muted ? "mic_off" : "mic"
                        tooltip: callState.muted ? "Mikrofonu aç" : "Mikrofonu kapat"
                        task: callState.muteEnabled ? () => callState.toggleMute() : null
                    }
                    AsyncIconButton {
                        objectName: "barEndButton"
                        iconName: "call_end"
                        iconColor: Theme.tonalContent
                        tooltip: callState.roomCall ? "Odadan ayrıl" : "Aramayı kapat"
                        task: () => callState.endCall()
                        background: Rectangle {
                            radius: 20
                            color: Theme.tonal
                        }
                    }
                }
            }
        }
    }
}
