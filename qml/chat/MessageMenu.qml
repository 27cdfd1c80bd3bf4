import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari
import Velkari.Screens

// The actions on one message: "Kopyala" (the selected part of its text, else
// all of it), "Bağlantıyı kopyala" (the link under the pointer, else the
// message's first link), "Kaydet" for an attachment, and "Sil" on the user's
// own messages (the same confirmation as the long press). One menu serves
// every bubble of a list.
Menu {
    id: menu
    objectName: "messageMenu"
    // Raised above the black page.
    Material.background: Theme.panel

    property var messageId: null
    property string text
    property string link
    property bool canSave: false
    property bool canDelete: false
    property var saveAction: null       // function(messageId) returning an Operation
    property var deleteAction: null     // function(messageId) returning an Operation

    // `bubble` is the message's row, `at` a point in its bubble; `link` the one there ("" for none).
    function openFor(bubble, link, at) {
        messageId = bubble.messageId
        text = bubble.selectedText !== "" ? bubble.selectedText : bubble.content
        const links = bubble.content !== "" ? MessageText.links(bubble.content) : []
        menu.link = link !== "" ? link : (links.length > 0 ? links[0] : "")
        canSave = bubble.hasAttachment && typeof saveAction === "function"
        canDelete = bubble.own && typeof deleteAction === "function"
        popup(bubble.bubble, at.x, at.y)
    }

    Entry {
        objectName: "copyItem"
        shown: menu.text !== ""
        text: "Kopyala"
        onTriggered: TextClipboard.setText(menu.text)
    }
    Entry {
        objectName: "copyLinkItem"
        shown: menu.link !== ""
        text: "Bağlantıyı kopyala"
        onTriggered: TextClipboard.setText(menu.link)
    }
    Entry {
        objectName: "saveItem"
        shown: menu.canSave
        text: "Kaydet"
        onTriggered: menu.saveAction(menu.messageId)
    }
    Entry {
        objectName: "deleteItem"
        shown: menu.canDelete
        text: "Sil"
        onTriggered: menu.deleteAction(menu.messageId)
    }

    // A hidden entry takes no room in the menu.
    component Entry: MenuItem {
        property bool shown: true
        visible: shown
        height: shown ? implicitHeight : 0
    }
}
