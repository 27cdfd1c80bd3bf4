import QtQuick
import QtQuick.Controls
import Velkari

// The day above its first message: "Bugün", "Dün", "3 Ocak", "3 Ocak 2026".
Item {
    id: separator
    objectName: "dateSeparator"
    property string text

    implicitHeight: 40
    Accessible.role: Accessible.Separator
    Accessible.name: text

    Rectangle {
        anchors.centerIn: parent
        width: label.implicitWidth + 24
        height: label.implicitHeight + 8
        radius: height / 2
        color: Theme.surface
        border.width: Theme.borderWidth
        border.color: Theme.border
        Label {
            id: label
            anchors.centerIn: parent
            text: separator.text
            color: Theme.dimText
            font.pixelSize: Theme.bodySmall
            font.weight: Font.Medium
        }
    }
}
