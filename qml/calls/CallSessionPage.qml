import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// "Aktif arama": the controller's active call, or an idle session of the
// page's own when there is none. Going back keeps the call (the inline bar
// shows it); the end button ends it and closes the page, as any other end
// of the call does. Under another page it only marks itself `ended`, and
// the window's way back passes it by.
Page {
    id: page
    objectName: "callSessionPage"

    // What the window's stack asks to keep the page from stacking on itself.
    readonly property string routeName: CallPages.routeName
    // Read by the window's way back (VelkariApp.popPage).
    readonly property bool ended: pageState.ended
    // Handed over by Navigation from the window that shows the page.
    required property VelkariController controller
    readonly property alias pageState: pageState

    title: pageState.title
    background: Rectangle { color: Theme.background }

    CallSessionPageState {
        id: pageState
        controller: page.controller
        onCloseRequested: {
            if (page.StackView.view && page.StackView.view.currentItem === page)
                Navigation.back(page)
        }
    }

    // Escape goes back like the back button: the call goes on.
    BackShortcut { page: page }

    header: AppBar {
        title: page.title
        leading: Component {
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Geri"
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: "Geri (Esc)"
                ToolTip.delay: 500
                contentItem: Icon { name: "arrow_back" }
                onClicked: Navigation.back(page)
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: body
            width: Math.min(430, page.width - 48)
            x: (page.width - width) / 2
            y: 24
            spacing: 16

            Rectangle {
                objectName: "callCircle"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 112
                implicitHeight: 112
                radius: 56
                color: pageState.live ? Qt.rgba(1, 106 / 255, 0, 0.18) : Theme.panel
                border.width: 2
                border.color: Theme.accent
                Icon {
                    anchors.centerIn: parent
                    name: pageState.roomCall ? "groups" : "call"
                    size: 48
                    color: Theme.accent
                }
            }

            Label {
                objectName: "status"
                Layout.fillWidth: true
                text: pageState.status
                color: Theme.text
                font.pixelSize: Theme.titleMedium
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Label {
                objectName: "pushToTalkHint"
                Layout.fillWidth: true
                visible: text !== ""
                text: pageState.pushToTalkHint
                color: pageState.pushToTalkHint === "Konuşuyor" ? Theme.accent : Theme.dimText
                font.pixelSize: Theme.bodyLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            ProgressBar {
                objectName: "progress"
                Layout.fillWidth: true
                indeterminate: true
                visible: pageState.preparing
            }

            Label {
                objectName: "error"
                Layout.fillWidth: true
                visible: pageState.error !== ""
                text: pageState.error
                color: Theme.errorText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Repeater {
                objectName: "volumeRows"
                model: pageState.participants
                delegate: VoiceVolumeTile {
                    Layout.fillWidth: true
                    onVolumeMoved: (code, volume) => pageState.setParticipantVolume(code, volume)
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 12
                AsyncButton {
                    objectName: "muteButton"
                    label: pageState.muted ? "Mikrofon kapalı" : "Mikrofon"
                    iconName: pageState.muted ? "mic_off" : "mic"
                    variant: AsyncButton.Outlined
                    task: pageState.muteEnabled ? () => pageState.toggleMute() : null
                }
                AsyncButton {
                    objectName: "endButton"
                    label: pageState.roomCall ? "Odadan ayrıl" : "Kapat"
                    iconName: "call_end"
                    variant: AsyncButton.Tonal
                    task: pageState.finishing ? null : () => pageState.finish()
                }
            }
        }
    }
}
