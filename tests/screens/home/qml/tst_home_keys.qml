import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Velkari
import Velkari.Screens

// The keyboard in the home shell: no Tab trap, Enter on a focused button, the
// focus ring of the bottom bar, Ctrl+F.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: authComponent; AuthScreen { anchors.fill: parent } }

    HomeTestCase {
        name: "HomeKeys"

        // No Tab trap: from each start the keyboard goes round and comes back,
        // stays inside what must hold it, and types no tab character.
        function test_noTabTrap_data() {
            return [
                { tag: "sign-in card", screen: "signIn" },
                { tag: "composer", screen: "composer" },
                { tag: "group sheet", screen: "sheet" },
                { tag: "profile keeps the focus in view", screen: "profile" },
                { tag: "dashboard rows in order", screen: "dashboard" },
            ]
        }
        function test_noTabTrap(data) {
            const window = open(demoController, 1180, 700)
            const shell = window.shell
            const pane = findChild(shell, "conversationPane")
            let start = null
            let scope = null
            let check = null
            if (data.screen === "signIn") {
                const auth = createTemporaryObject(authComponent, window.contentItem, { controller: emptyController })
                start = findChild(auth, "emailField")
                tryVerify(() => start.visible)
            } else if (data.screen === "composer" || data.screen === "sheet") {
                tryVerify(() => firstRow(shell.currentPage, "group") !== null)
                mouseClick(firstRow(shell.currentPage, "group"))
                tryVerify(() => pane.page !== null && pane.page.chatState.hasThread, 10000)
                const chat = pane.page
                start = chat.composer.field
                if (data.screen === "sheet") {
                    chat.sheet.open()
                    tryVerify(() => inside(window.activeFocusItem, findChild(chat.sheet, "sheetPanel")))
                    start = window.activeFocusItem
                    scope = findChild(chat.sheet, "sheetPanel")
                }
                check = () => compare(chat.composer.field.text.indexOf("\t"), -1, "no tab typed")
            } else if (data.screen === "profile") {
                window.height = 420
                mouseClick(findChild(shell, "rail_Profil"))
                tryCompare(shell, "selectedIndex", 2)
                const profile = shell.currentPage
                const scroller = findChild(profile, "profileList")
                tryVerify(() => scroller.visible)
                start = findChild(shell, "rail_Profil")
                check = item => {
                    if (!inside(item, scroller))
                        return
                    const flick = scroller.contentItem
                    const top = item.mapToItem(flick, 0, 0).y
                    verify(top >= -1 && top + item.height <= flick.height + 1,
                           "in view: " + item + " at " + top)
                }
            } else {
                tryVerify(() => firstRow(shell.currentPage, "group") !== null)
                start = findChild(shell.currentPage, "refreshButton")
                const rows = []
                check = item => {
                    for (let at = item; at; at = at.parent) {
                        if (at.kind !== undefined && at.index !== undefined) {
                            rows.push(at.index)
                            return
                        }
                    }
                }
                const passed = tabRound(window, start, 60, check)
                verify(passed !== null)
                for (let i = 1; i < rows.length; ++i)
                    verify(rows[i] >= rows[i - 1], "rows in order: " + rows)
                verify(rows.length >= 5, "invitation, sections and tiles: " + rows)
                return
            }
            const passed = tabRound(window, start, 80, item => {
                if (scope)
                    verify(inside(item, scope), "stays inside: " + item)
                if (check)
                    check(item)
            })
            if (passed === null) {
                const trail = []
                tabRound(window, start, 30, item => trail.push(String(item)))
                console.log("TRAIL " + trail.join(" | "))
            }
            verify(passed !== null, "the focus came back to where it started")
            verify(passed.length >= 1)
            if (check && data.screen !== "profile")
                check()
            if (pane.page)
                pane.close()
        }

        // Enter presses the focused button as Space does: a rail button, "Grup".
        function test_enterPressesTheFocusedButton() {
            const window = open(emptyController, 1180, 700)
            const shell = window.shell
            const profil = findChild(shell, "rail_Profil")
            verify(!findChild(profil, "focusRing").visible)
            profil.forceActiveFocus(Qt.TabFocusReason)
            verify(findChild(profil, "focusRing").visible, "the ring shows the keyboard's focus")
            windowKeys.press(window, Qt.Key_Return)
            tryCompare(shell, "selectedIndex", 2)
            findChild(shell, "rail_Sohbetler").forceActiveFocus(Qt.TabFocusReason)
            windowKeys.press(window, Qt.Key_Enter, Qt.KeypadModifier)
            tryCompare(shell, "selectedIndex", 0)
            const page = shell.currentPage
            const group = findChild(page, "newGroupButton")
            group.forceActiveFocus(Qt.TabFocusReason)
            verify(findChild(group, "focusRing").visible)
            const refresh = findChild(page, "refreshButton")
            refresh.forceActiveFocus(Qt.TabFocusReason)
            verify(findChild(refresh, "focusRing").visible)
            verify(!findChild(group, "focusRing").visible)
            group.forceActiveFocus(Qt.TabFocusReason)
            windowKeys.press(window, Qt.Key_Return)
            tryVerify(() => !!page.lastDialog && page.lastDialog.opened)
            page.lastDialog.close()
            tryVerify(() => !page.lastDialog || !page.lastDialog.visible)
        }

        // The bottom bar's destinations show the keyboard's focus, as the rail's do.
        function test_bottomBarShowsTheFocus() {
            const window = open(emptyController, 800, 600)
            const shell = window.shell
            const profil = findChild(shell, "bar_Profil")
            tryVerify(() => profil.visible && profil.width > 0)
            const ring = findChild(profil, "focusRing")
            verify(!ring.visible)
            for (let n = 0; n < 12 && window.activeFocusItem !== profil; ++n)
                windowKeys.press(window, Qt.Key_Tab)
            compare(window.activeFocusItem, profil, "Tab reaches the bar")
            verify(ring.visible, "the ring shows the keyboard's focus")
            shoot(window, "bottom_bar_focus")
        }

        // Ctrl+F from another page of the shell: "Ara" with the field taking
        // the keys (its earlier text selected, so typing replaces it); not
        // while a page is pushed above the shell.
        function test_ctrlFFocusesTheSearch() {
            const window = open(demoController, 1180, 780)
            mouseClick(findChild(window.shell, "rail_Ara"))
            tryCompare(window.shell, "selectedIndex", 1)
            const search = window.shell.pageLoaders[1].item
            const field = findChild(search, "queryField")
            search.pageState.query = "xyz"
            mouseClick(findChild(window.shell, "rail_Profil"))
            tryCompare(window.shell, "selectedIndex", 2)
            verify(!field.activeFocus)

            windowKeys.press(window, Qt.Key_F, Qt.ControlModifier)
            tryCompare(window.shell, "selectedIndex", 1)
            tryCompare(field, "activeFocus", true)
            compare(field.selectedText, "xyz")
            windowKeys.type(window, "met")
            compare(search.pageState.query, "met")

            mouseClick(findChild(window.shell, "rail_Sohbetler"))
            tryCompare(window.shell, "selectedIndex", 0)
            window.width = 800 // a page pushed above the shell
            const page = Navigation.openDirect(window.shell, { name: "Ayşe", velkariCode: "VK-NONE" })
            verify(page)
            tryVerify(() => !window.shell.visible)
            windowKeys.press(window, Qt.Key_F, Qt.ControlModifier)
            compare(window.shell.selectedIndex, 0)
            window.popPage()
            tryVerify(() => window.shell.visible)
        }
    }
}
