import QtQuick
import QtQuick.Controls
import Velkari

// One listed user: the tile with contact " • " role label, and the menu button.
UserTile {
    id: tile
    required user
    required property var userId
    required property string contact
    required property string roleLabel
    required property bool isBanned
    required property bool canModerate
    required property bool canPromote
    property bool menuEnabled: true

    signal menuRequested(Item button)

    subtitle: contact + " • " + roleLabel
    trailing: ToolButton {
        objectName: "userMenuButton"
        implicitWidth: 40
        implicitHeight: 40
        enabled: tile.menuEnabled
        Accessible.name: "Menü: " + tile.title
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: "Menü"
        ToolTip.delay: 500
        contentItem: Icon {
            name: "more_vert"
            color: Theme.text
            opacity: parent.enabled ? 1 : 0.38
        }
        onClicked: tile.menuRequested(this)
    }
}
