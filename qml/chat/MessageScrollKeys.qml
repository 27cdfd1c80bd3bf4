import QtQuick
import QtQuick.Controls
import Velkari

// Page Up/Down scroll a conversation's messages by most of a screen, Home and
// End go to the oldest loaded and the newest message (not while a text field
// has the keys: there they move the cursor). Only while `active`.
Item {
    id: keys

    property MessageList list: null
    property bool active: false

    readonly property Item _focus: Window.activeFocusItem
    readonly property bool _typing: _focus instanceof TextEdit || _focus instanceof TextInput

    function scrollBy(pages) {
        const view = list.view
        const top = view.originY - view.topMargin
        const bottom = Math.max(top, view.originY + view.contentHeight + view.bottomMargin - view.height)
        view.contentY = Math.max(top, Math.min(bottom, view.contentY + pages * view.height * 0.9))
    }

    Shortcut {
        sequence: "PgUp"
        context: Qt.WindowShortcut
        enabled: keys.active && !!keys.list
        onActivated: keys.scrollBy(-1)
    }
    Shortcut {
        sequence: "PgDown"
        context: Qt.WindowShortcut
        enabled: keys.active && !!keys.list
        onActivated: keys.scrollBy(1)
    }
    Shortcut {
        sequences: ["Home", "Ctrl+Home"]
        context: Qt.WindowShortcut
        enabled: keys.active && !!keys.list && !keys._typing
        onActivated: keys.list.view.positionViewAtBeginning()
    }
    Shortcut {
        sequences: ["End", "Ctrl+End"]
        context: Qt.WindowShortcut
        enabled: keys.active && !!keys.list && !keys._typing
        onActivated: keys.list.jumpToEnd()
    }
}
