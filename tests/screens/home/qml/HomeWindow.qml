import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari
import Velkari.Screens

// The window the home tests show a shell in: the application's page stack
// with the home shell at its root, the connection bar and the snacks.
ApplicationWindow {
    id: window
    property QtObject controller: null
    readonly property alias shell: shell
    visible: true
    color: Theme.background
    font.family: Theme.fontFamily
    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.text

    function pushPage(component, properties) { return router.push(component, properties || {}) }
    function popPage() { if (router.depth > 1) router.pop() }
    function topPage() { return router.currentItem }
    readonly property alias router: router
    function topRouteName() {
        const top = router.currentItem
        return top && typeof top.routeName === "string" ? top.routeName : ""
    }
    readonly property int depth: router.depth
    readonly property alias connectionBar: connectionBar

    ConnectionBar { id: connectionBar; width: parent.width; controller: window.controller; active: true }

    StackView {
        id: router
        anchors.fill: parent
        initialItem: HomeShell { id: shell; controller: window.controller }
    }
    SnackHost { parent: window.Overlay.overlay }
}
