import QtQuick
import QtTest
import Velkari

// The home shell's layouts and destinations, and the root switch around it.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: shellComponent; HomeShell { height: 700 } }
    Component { id: gateComponent; AppGate { width: 800; height: 600 } }
    Component { id: otherSignIn; Item { } }

    TestCase {
        name: "HomeShell"
        when: windowShown

        function labels(shell) {
            return shell.destinations.map(d => d.label)
        }

        function test_layoutByWidth_data() {
            return [
                { tag: "919", width: 919, wide: false },
                { tag: "920", width: 920, wide: true },
                { tag: "360", width: 360, wide: false },
                { tag: "1280", width: 1280, wide: true },
            ]
        }

        function test_layoutByWidth(data) {
            const shell = createTemporaryObject(shellComponent, root, { width: data.width })
            compare(shell.wide, data.wide)
            compare(findChild(shell, "navRail").visible, data.wide)
            compare(findChild(shell, "bottomBar").visible, !data.wide)
            const stack = findChild(shell, "pageStack")
            // Wide, the pages share the width with the open conversation.
            const railWidth = data.wide ? findChild(shell, "navRail").width + 1 : 0
            compare(stack.width, data.wide ? shell.listPaneWidth : data.width)
            compare(findChild(shell, "conversationPane").visible, data.wide)
            if (data.wide)
                verify(shell.listPaneWidth <= data.width - railWidth - 420 || shell.listPaneWidth === 300)
        }

        function test_switchKeepsPages() {
            const shell = createTemporaryObject(shellComponent, root, { width: 919 })
            const first = shell.currentPage
            first.objectName = "touched"
            mouseClick(findChild(shell, "bar_Ara"))
            compare(shell.selectedIndex, 1)
            shell.width = 920
            const railButton = findChild(shell, "rail_Sohbetler")
            wait(Qt.styleHints.mouseDoubleClickInterval + 20) // two quick clicks would be a double click
            mouseClick(railButton)
            compare(shell.selectedIndex, 0)
            verify(shell.currentPage === first, "the page survives navigation and the layout switch")
            compare(shell.currentPage.objectName, "touched")
        }

        function test_adminDestination() {
            failOnWarning(/Binding loop/)
            const shell = createTemporaryObject(shellComponent, root, { width: 1000 })
            compare(labels(shell), ["Sohbetler", "Ara", "Profil"])
            verify(findChild(shell, "rail_Admin") === null)

            shell.canUseAdmin = true
            compare(labels(shell), ["Sohbetler", "Ara", "Profil", "Admin"])
            mouseClick(findChild(shell, "rail_Admin"))
            compare(shell.selectedIndex, 3)
            compare(shell.currentPage.title, "Yönetim")

            shell.canUseAdmin = false
            compare(shell.selectedIndex, 2, "falls back to the last page left")
            compare(shell.currentPage.title, "Profil")
            tryVerify(() => findChild(shell, "rail_Admin") === null)

            shell.canUseAdmin = true
            compare(shell.selectedIndex, 2)
        }

        function test_indexClampedWhenSet() {
            const shell = createTemporaryObject(shellComponent, root, { width: 600 })
            shell.selectedIndex = 7
            compare(shell.selectedIndex, 2)
            shell.selectedIndex = -4
            compare(shell.selectedIndex, 0)
        }

        function test_gateSwitchesScreens() {
            const gate = createTemporaryObject(gateComponent, root, { bootstrapping: true })
            compare(gate.screen, "loading")
            verify(findChild(gate, "loadingIndicator") !== null)

            gate.bootstrapping = false
            compare(gate.screen, "signIn")

            gate.signedIn = true
            compare(gate.screen, "home")
            const shell = gate.currentScreen
            shell.selectedIndex = 2

            gate.signedIn = false
            compare(gate.screen, "signIn")
            gate.signedIn = true
            verify(gate.currentScreen !== shell, "a new sign-in builds a new shell")
            compare(gate.currentScreen.selectedIndex, 0)

            gate.canUseAdmin = true
            compare(gate.currentScreen.destinations.length, 4)

            // A new sign-in screen to show later leaves the shown shell as it is.
            const current = gate.currentScreen
            current.selectedIndex = 1
            gate.signInComponent = otherSignIn
            verify(gate.currentScreen === current, "the shell shown stays")
            compare(current.selectedIndex, 1)
        }
    }
}
