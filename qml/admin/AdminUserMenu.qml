import QtQuick
import QtQuick.Controls
import Velkari

// The actions on one listed user, as the rights allow: "Banla" or "Engeli
// kaldır", "Hesabı sil", "Admin yap", or the disabled "Yetki yok". One menu
// serves every tile.
AppMenu {
    id: menu
    objectName: "userMenu"
    property QtObject pageState: null
    property var userId: null
    property bool isBanned: false
    property bool canModerate: false
    property bool canPromote: false

    function openFor(button, id, banned, moderate, promote) {
        userId = id
        isBanned = banned
        canModerate = moderate
        canPromote = promote
        popup(button, 0, button.height)
    }

    function run(action) {
        pageState.adminAction(action, userId)
    }

    Entry {
        objectName: "banItem"
        shown: menu.canModerate
        text: menu.isBanned ? "Engeli kaldır" : "Banla"
        onTriggered: menu.run(menu.isBanned ? "unban" : "ban")
    }
    Entry {
        objectName: "deleteItem"
        shown: menu.canModerate
        text: "Hesabı sil"
        onTriggered: menu.run("delete")
    }
    Entry {
        objectName: "promoteItem"
        shown: menu.canPromote
        text: "Admin yap"
        onTriggered: menu.run("promote")
    }
    Entry {
        objectName: "noRightsItem"
        shown: !menu.canModerate && !menu.canPromote
        text: "Yetki yok"
        enabled: false
    }

    // A hidden entry takes no room in the menu.
    component Entry: MenuItem {
        property bool shown: true
        visible: shown
        height: shown ? implicitHeight : 0
    }
}
