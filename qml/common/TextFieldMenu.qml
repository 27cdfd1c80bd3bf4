pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari

// The usual menu of a text field, in Turkish: "Geri al", "Kes", "Kopyala",
// "Yapıştır", "Tümünü seç". Put it inside the field (TextField or TextArea):
// a right click on the field, or the Menu key or Shift+F10 while it has the
// focus, opens it. It lies over the field but takes only the right button.
// The menu takes the focus while open; the field gets it back with its
// selection when the menu closes, and only then does the chosen entry act on it.
Item {
    id: holder
    anchors.fill: parent

    // A TextField or a TextArea: they share no type that has the text operations.
    property var field: parent
    // How "Yapıştır" pastes (the composer first tries a picture); null: the field's own paste.
    property var pasteAction: null
    // Whether something else than text can be pasted now (the composer's picture); null: nothing.
    property var canPasteMore: null
    readonly property Menu menu: _menu
    property Menu _menu: null

    function open(x, y) {
        if (!field || !field.enabled)
            return
        if (!_menu)
            _menu = menuComponent.createObject(holder)
        _menu.openFor(x, y)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint, button) => holder.open(eventPoint.position.x, eventPoint.position.y)
    }

    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        enabled: !!holder.field && holder.field.activeFocus
        onActivated: {
            const caret = holder.field.cursorRectangle
            holder.open(caret.x, caret.y + caret.height)
        }
    }

    Component {
        id: menuComponent
        Menu {
            id: menu
            objectName: "textFieldMenu"
            Material.background: Theme.panel

            readonly property var field: holder.field
            readonly property bool secret: field.echoMode !== undefined && field.echoMode !== TextInput.Normal
            property int selectionStart: 0
            property int selectionEnd: 0
            property bool hasSelection: false
            property bool pastable: false
            property var pending: null

            function openFor(x, y) {
                selectionStart = field.selectionStart
                selectionEnd = field.selectionEnd
                hasSelection = selectionEnd > selectionStart
                pastable = field.canPaste || (typeof holder.canPasteMore === "function" && holder.canPasteMore())
                pending = null
                popup(field, x, y)
            }
            function choose(action) {
                pending = action
            }
            onClosed: {
                field.forceActiveFocus()
                field.select(selectionStart, selectionEnd)
                const action = pending
                pending = null
                if (action)
                    action()
            }

            MenuItem {
                objectName: "undoItem"
                text: "Geri al"
                enabled: menu.field.canUndo && !menu.field.readOnly
                onTriggered: menu.choose(() => menu.field.undo())
            }
            MenuItem {
                objectName: "cutItem"
                text: "Kes"
                enabled: menu.hasSelection && !menu.secret && !menu.field.readOnly
                onTriggered: menu.choose(() => menu.field.cut())
            }
            MenuItem {
                objectName: "copyItem"
                text: "Kopyala"
                enabled: menu.hasSelection && !menu.secret
                onTriggered: menu.choose(() => menu.field.copy())
            }
            MenuItem {
                objectName: "pasteItem"
                text: "Yapıştır"
                enabled: menu.pastable && !menu.field.readOnly
                onTriggered: menu.choose(() => {
                    if (typeof holder.pasteAction === "function")
                        holder.pasteAction()
                    else
                        menu.field.paste()
                })
            }
            MenuItem {
                objectName: "selectAllItem"
                text: "Tümünü seç"
                enabled: menu.field.length > 0
                onTriggered: menu.choose(() => menu.field.selectAll())
            }
        }
    }
}
