import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The heading of an expandable section: an accent icon, the title, a dimmed
// subtitle and the arrow; a tap toggles it.
ItemDelegate {
    id: section
    property string iconName
    property string title
    property string subtitle
    property bool expanded: true

    signal toggled()

    onClicked: toggled()
    leftPadding: 16
    rightPadding: 16
    implicitHeight: 64
    Accessible.name: title
    background: Rectangle {
        color: Theme.text
        opacity: section.down ? 0.10 : section.hovered ? 0.05 : 0
    }

    contentItem: RowLayout {
        spacing: 16
        Icon { name: section.iconName; color: Theme.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: section.title
                color: Theme.text
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyLarge
            }
            Label {
                objectName: "subtitle"
                Layout.fillWidth: true
                text: section.subtitle
                color: Theme.dimText
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
            }
        }
        Icon { name: section.expanded ? "expand_less" : "expand_more"; color: Theme.dimText }
    }
}
