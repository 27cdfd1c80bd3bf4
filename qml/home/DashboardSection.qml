import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The header of an expandable dashboard section: accent icon, title, the
// count line and an arrow; a tap opens or closes the section.
ItemDelegate {
    id: header
    property string iconName
    property string title
    property string subtitle
    property bool expanded: true

    signal toggled()

    onClicked: toggled()
    focusPolicy: Qt.StrongFocus
    padding: 0
    leftPadding: 16
    rightPadding: 16
    implicitHeight: 64
    Accessible.name: title + ", " + subtitle + (expanded ? ", açık" : ", kapalı")

    background: Rectangle {
        color: Theme.text
        radius: Theme.radius
        opacity: header.down ? 0.10 : header.hovered ? 0.05 : 0
    }
    FocusRing { control: header; outset: 0 }

    contentItem: RowLayout {
        spacing: 16
        Icon { name: header.iconName; color: Theme.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: header.title
                color: Theme.text
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyLarge
            }
            Label {
                objectName: "subtitleLabel"
                Layout.fillWidth: true
                text: header.subtitle
                color: Theme.dimText
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
            }
        }
        Icon {
            name: "expand_more"
            color: Theme.dimText
            rotation: header.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: Theme.animationMs } }
        }
    }
}
