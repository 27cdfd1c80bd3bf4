import QtQuick
import QtQuick.Controls
import Velkari

// Escape on a page pushed above the home shell: back, as the page's back
// button does. Only the page on top listens, and an open dialog or menu
// takes Escape first: a window shortcut gives way to a popup that is modal
// or closes on Escape, so the incoming-call dialog (closed by neither) keeps
// the key and the page stays.
Shortcut {
    property Item page: null
    // Something of the page's own (the group sheet) takes Escape meanwhile.
    property bool held: false

    sequence: "Escape"
    context: Qt.WindowShortcut
    enabled: page !== null && !held && page.StackView.status === StackView.Active
    onActivated: Navigation.back(page)
}
