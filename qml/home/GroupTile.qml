import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A card with a group: avatar, name, "Grup sohbeti" and the unread badge.
// `group` is a ChatGroup or any object with its fields.
ItemDelegate {
    id: tile
    property var group: null
    property int unread: 0
    // The last message known or the waiting draft ("" for "Grup sohbeti"), and its time.
    property string preview
    property string time
    property var tapAction: null

    readonly property string name: group && group.name ? String(group.name) : ""

    onClicked: if (typeof tapAction === "function") tapAction()

    focusPolicy: Qt.StrongFocus
    padding: 0
    leftPadding: 16
    rightPadding: 16
    implicitHeight: 72
    Accessible.name: [name, unread > 0 ? unread + " okunmamış" : "", time].filter(part => part !== "").join(", ")
    Accessible.description: preview !== "" ? preview : "Grup sohbeti"

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: Theme.borderWidth
        border.color: Theme.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.text
            opacity: tile.down ? 0.10 : tile.hovered ? 0.05 : 0
        }
        FocusRing { control: tile; outset: 0 }
    }

    contentItem: RowLayout {
        spacing: 16
        GroupAvatar { group: tile.group; radius: 24 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: tile.name
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyLarge
            }
            Label {
                objectName: "subtitleLabel"
                Layout.fillWidth: true
                text: tile.preview !== "" ? tile.preview : "Grup sohbeti"
                color: Theme.dimText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyMedium
            }
        }
        Column {
            spacing: 4
            Label {
                objectName: "timeLabel"
                anchors.right: parent.right
                visible: text !== ""
                text: tile.time
                color: tile.unread > 0 ? Theme.accent : Theme.dimText
                font.pixelSize: Theme.bodySmall
            }
            UnreadBadge { anchors.right: parent.right; count: tile.unread }
        }
    }
}
