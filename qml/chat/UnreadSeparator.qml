import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// "Okunmamış mesajlar": a line across the list above the first message that
// was unread when the page opened.
Item {
    id: separator
    objectName: "unreadSeparator"
    readonly property string text: label.text

    implicitHeight: 36

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 6
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.accent
            opacity: 0.6
        }
        Label {
            id: label
            text: "Okunmamış mesajlar"
            color: Theme.accent
            font.pixelSize: Theme.bodySmall
            font.weight: Font.Medium
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.accent
            opacity: 0.6
        }
    }
}
