import QtQuick
import QtQuick.Controls
import Velkari

// Escape on a page pushed above the home shell: back, as the page's back
// button does. Only the page on top listens, and an open dialog or menu
// takes Escape first: a window shortcut gives way to a popup that is modal
// or closes on Escape, so the incoming-call dialog (closed by neither) keeps
// the key and the page stays. A page beside the list (`embedded`) listens
// while the keys are inside it, and closes its pane, as back leaves a pushed
// page: the draft and the scroll place stay, the keys go back to the list.
Shortcut {
    id: shortcut
    property Item page: null
    // Something of the page's own (the group sheet) takes Escape meanwhile.
    property bool held: false

    function _keysInside() {
        for (let item = page.Window.activeFocusItem; item; item = item.parent)
            if (item === page)
                return true
        return false
    }

    sequence: "Escape"
    context: Qt.WindowShortcut
    enabled: page !== null && !held && (page.embedded ? page.visible && _keysInside()
                                                      : page.StackView.status === StackView.Active)
    onActivated: page.embedded ? Navigation.closeConversation(page) : Navigation.back(page)
}
