import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A pending group invitation: the group, its expiry ("Son: dd.MM HH:mm", or
// "Grup daveti" without one), decline and accept. While either answer runs
// (`busy`) both buttons are off.
AppCard {
    id: tile
    property var group: null
    property var expiresAt: null // a local Date, or null
    property bool busy: false
    property var acceptTask: null
    property var declineTask: null

    readonly property string name: group && group.name ? String(group.name) : ""
    readonly property Item declineControl: declineButton
    readonly property Item acceptControl: acceptButton
    readonly property string subtitle: expiresAt instanceof Date && !isNaN(expiresAt)
                                       ? "Son: " + Qt.formatDateTime(expiresAt, "dd.MM HH:mm")
                                       : "Grup daveti"

    implicitHeight: 72
    leftPadding: 16
    rightPadding: 8
    Accessible.name: "Davet: " + name
    Accessible.description: subtitle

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
                text: tile.subtitle
                color: Theme.dimText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyMedium
            }
        }
        AsyncIconButton {
            id: declineButton
            objectName: "declineButton"
            iconName: "close"
            tooltip: "Daveti reddet"
            target: tile.name
            task: tile.busy ? null : tile.declineTask
        }
        AsyncIconButton {
            id: acceptButton
            objectName: "acceptButton"
            iconName: "done"
            tooltip: "Daveti kabul et"
            target: tile.name
            iconColor: Theme.accent
            task: tile.busy ? null : tile.acceptTask
        }
    }
}
