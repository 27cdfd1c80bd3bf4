import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// "Gelen arama": who calls, "Reddet" and "Aç". Neither a click outside nor
// Escape closes it; the listener closes it when the user decides or the
// caller hangs up.
AppDialog {
    id: dialog
    objectName: "incomingCallDialog"

    property string callerName
    signal rejectPressed()
    signal acceptPressed()

    title: "Gelen arama"
    closePolicy: Popup.NoAutoClose
    width: Math.min(360, parent ? parent.width - 48 : 360)

    contentItem: ColumnLayout {
        spacing: 16
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 72
            implicitHeight: 72
            radius: 36
            color: Theme.background
            border.width: Theme.borderWidth
            border.color: Theme.border
            Icon {
                anchors.centerIn: parent
                name: "call"
                size: 34
                color: Theme.accent
            }
        }
        Label {
            objectName: "callerName"
            Layout.fillWidth: true
            text: dialog.callerName
            color: Theme.text
            font.pixelSize: Theme.titleMedium
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    // Both buttons on one line: the margins belong to the row, not to a button.
    footer: Item {
        implicitHeight: actions.implicitHeight + 16
        RowLayout {
            id: actions
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: 16
            spacing: 8
            AsyncButton {
                objectName: "rejectButton"
                label: "Reddet"
                iconName: "call_end"
                variant: AsyncButton.Text
                task: () => dialog.rejectPressed()
                Layout.alignment: Qt.AlignVCenter
            }
            AsyncButton {
                objectName: "acceptButton"
                label: "Aç"
                iconName: "call"
                variant: AsyncButton.Filled
                task: () => dialog.acceptPressed()
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
