import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Velkari
import Velkari.Screens

// The two panes and the narrow stack: conversations beside the list with
// their drafts, Escape in the pane, the splitter, the quick switcher, stepping
// through the conversations, and opening the one already shown.
Item {
    id: root
    width: 1280
    height: 800

    HomeTestCase {
        name: "HomePanes"

        // Wide, a conversation opens beside the list and the next one takes
        // its place without a push; each keeps its draft, and the composer
        // takes the keys as it opens.
        function test_twoPanesKeepBothDrafts() {
            const window = open(demoController, 1180, 780)
            const shell = window.shell
            const page = shell.currentPage
            const pane = findChild(shell, "conversationPane")
            tryVerify(() => firstRow(page, "contact") !== null && firstRow(page, "group") !== null)
            verify(findChild(pane, "noConversation").visible)
            compare(findChild(shell, "listPane").width, shell.listPaneWidth)

            mouseClick(firstRow(page, "contact"))
            tryVerify(() => pane.page !== null && pane.conversationKey.startsWith("direct/"))
            // Once the chat loaded, the row tells the last message and its time.
            tryCompare(findChild(firstRow(page, "contact"), "subtitleLabel"), "text", "Akşam konuşalım.", 10000)
            verify(/^\d\d:\d\d$/.test(findChild(firstRow(page, "contact"), "timeLabel").text))
            compare(window.router.depth, 1)
            verify(!findChild(pane, "noConversation").visible)
            const direct = pane.page
            compare(findChild(direct, "backButton"), null)
            tryCompare(direct.composer.field, "activeFocus", true)
            windowKeys.type(window, "Ayse icin taslak")
            shoot(window, "two_panes_direct")

            mouseClick(firstRow(page, "group"))
            tryVerify(() => pane.conversationKey.startsWith("group/"))
            compare(window.router.depth, 1)
            // The draft left behind waits in the row.
            tryCompare(findChild(firstRow(page, "contact"), "subtitleLabel"), "text", "Taslak: Ayse icin taslak")
            tryCompare(pane.page.composer.field, "activeFocus", true)
            windowKeys.type(window, "Grup taslagi")

            mouseClick(firstRow(page, "contact"))
            tryVerify(() => pane.conversationKey.startsWith("direct/"))
            tryCompare(pane.page.composer.field, "text", "Ayse icin taslak")
            mouseClick(firstRow(page, "group"))
            tryVerify(() => pane.conversationKey.startsWith("group/"))
            tryCompare(pane.page.composer.field, "text", "Grup taslagi")
            pane.page.composer.field.clear()
            pane.close()
            // Emptied, the row is back to the last message.
            tryCompare(findChild(firstRow(page, "group"), "subtitleLabel"), "text", "Grup sohbeti")
            mouseClick(firstRow(page, "contact"))
            tryVerify(() => pane.conversationKey.startsWith("direct/"))
            pane.page.composer.field.clear()
            pane.close()
            tryCompare(findChild(firstRow(page, "contact"), "subtitleLabel"), "text", "Akşam konuşalım.")
        }

        // Escape in the conversation beside the list closes it, as back leaves
        // a pushed page: the draft stays, the keys go to its row. Not while the
        // keys are in the list; with the group sheet open, the sheet goes first.
        function test_escapeClosesThePane_data() {
            return [
                { tag: "direct", kind: "contact", sheet: false },
                { tag: "group, its sheet open", kind: "group", sheet: true },
            ]
        }
        function test_escapeClosesThePane(data) {
            const window = open(demoController, 1180, 780)
            const shell = window.shell
            const page = shell.currentPage
            const pane = findChild(shell, "conversationPane")
            tryVerify(() => firstRow(page, data.kind) !== null)
            mouseClick(firstRow(page, data.kind))
            tryVerify(() => pane.page !== null && pane.page.chatState.hasThread, 10000)
            const field = pane.page.composer.field
            tryCompare(field, "activeFocus", true)
            windowKeys.type(window, "Yarim kalan")
            if (data.sheet) {
                pane.page.sheet.open()
                tryVerify(() => inside(window.activeFocusItem, findChild(pane.page.sheet, "sheetPanel")))
                windowKeys.escape(window)
                tryVerify(() => !pane.page.sheet.opened)
                verify(pane.page !== null, "the sheet went, the conversation stays")
                tryVerify(() => inside(window.activeFocusItem, pane.page))
            } else {
                // The keys in the list: Escape leaves the conversation open.
                findChild(shell, "rail_Sohbetler").forceActiveFocus(Qt.TabFocusReason)
                windowKeys.escape(window)
                verify(pane.page !== null)
                mouseClick(field)
                tryCompare(field, "activeFocus", true)
            }
            windowKeys.escape(window)
            tryVerify(() => pane.page === null)
            verify(findChild(pane, "noConversation").visible)
            const row = firstRow(page, data.kind)
            tryVerify(() => inside(window.activeFocusItem, row), 3000, "the keys are on the row")
            tryCompare(findChild(row, "subtitleLabel"), "text", "Taslak: Yarim kalan")
            if (!data.sheet)
                shoot(window, "two_panes_escape_closed")
            windowKeys.enter(window)
            tryVerify(() => pane.page !== null)
            tryCompare(pane.page.composer.field, "text", "Yarim kalan")
            pane.page.composer.field.clear()
            pane.close()
        }

        // Narrow, the conversation is a page pushed above the shell, as before;
        // narrowing with a conversation beside the list makes it that page.
        function test_narrowIsTheStack() {
            const window = open(demoController, 800, 600)
            const shell = window.shell
            const page = shell.currentPage
            verify(!shell.twoPane)
            verify(!findChild(shell, "conversationPane").visible)
            tryVerify(() => firstRow(page, "contact") !== null)
            mouseClick(firstRow(page, "contact"))
            tryCompare(window.router, "depth", 2)
            const chat = window.router.currentItem
            verify(!chat.embedded)
            verify(findChild(chat, "backButton") !== null)
            tryCompare(chat.composer.field, "activeFocus", true)
            tryVerify(() => !shell.visible)
            shoot(window, "narrow_chat")
            window.popPage()
            tryVerify(() => shell.visible)
            tryCompare(window.router, "busy", false)

            window.width = 1180
            tryVerify(() => shell.twoPane)
            mouseClick(firstRow(page, "group"))
            const pane = findChild(shell, "conversationPane")
            tryVerify(() => pane.conversationKey.startsWith("group/"))
            window.width = 800
            tryCompare(window.router, "depth", 2)
            verify(window.router.currentItem.group !== undefined && !window.router.currentItem.embedded)
            compare(pane.page, null)
            window.popPage()
        }

        // The list's width follows the splitter's drag, within bounds, and is kept.
        function test_splitterKeepsTheWidth() {
            const window = open(emptyController, 1400, 800)
            const shell = window.shell
            const splitter = findChild(shell, "paneSplitter")
            tryVerify(() => splitter.width > 0)
            const start = shell.listPaneWidth
            // In the shell's coordinates: the handle moves with the drag.
            const drag = (from, by) => {
                const y = shell.height / 2
                mousePress(shell, from, y)
                for (let step = 1; step <= 4; ++step)
                    mouseMove(shell, from + by * step / 4, y)
                mouseRelease(shell, from + by, y)
            }
            const handleX = () => splitter.mapToItem(shell, splitter.width / 2, 0).x
            drag(handleX(), 120)
            fuzzyCompare(shell.listPaneWidth, start + 120, 2)
            compare(emptyController.preferences.listPaneWidth, Math.round(shell.listPaneWidth))
            drag(handleX(), -2000)
            compare(shell.listPaneWidth, shell.listPaneMinimum)
            drag(handleX(), 5000)
            compare(shell.listPaneWidth, shell.listPaneMaximum)
            emptyController.preferences.listPaneWidth = 0
        }

        // Ctrl+K, wide and narrow, over the list or a chat: the switcher finds
        // conversations by name with Turkish letters folded, and people through
        // the search; Enter opens the chosen one where conversations open.
        function test_quickSwitcher_data() {
            return [
                { tag: "wide", width: 1180, typed: "ayse", kind: "direct" },
                { tag: "narrow over a chat", width: 800, typed: "TASARIM", kind: "group" },
                { tag: "people through the search", width: 1180, typed: "memo", kind: "direct" },
            ]
        }
        function test_quickSwitcher(data) {
            const window = open(demoController, data.width, 700)
            const shell = window.shell
            const page = shell.currentPage
            tryVerify(() => firstRow(page, "contact") !== null)
            if (data.width < 920) {
                mouseClick(firstRow(page, "contact"))
                tryCompare(window.router, "depth", 2)
                tryCompare(window.router, "busy", false)
            }
            windowKeys.press(window, Qt.Key_K, Qt.ControlModifier)
            const switcher = shell.switcher
            tryCompare(switcher, "opened", true)
            tryCompare(switcher.field, "activeFocus", true)
            windowKeys.type(window, data.typed)
            tryVerify(() => switcher.entries.length === 1, 10000)
            compare(switcher.entries[0].kind, data.kind)
            windowKeys.press(window, Qt.Key_Return)
            tryCompare(switcher, "visible", false)
            if (data.width >= 920) {
                const pane = findChild(shell, "conversationPane")
                tryVerify(() => pane.conversationKey.startsWith(data.kind + "/"))
                compare(window.router.depth, 1)
                pane.close()
            } else {
                // The chosen chat takes the place of the one on top.
                tryCompare(window.router, "depth", 2)
                tryVerify(() => window.router.currentItem.conversationKey.startsWith(data.kind + "/"))
                window.popPage()
            }
        }

        function test_foldMatchesTurkish_data() {
            return [
                { tag: "ş", text: "Ayşe", typed: "ayse" },
                { tag: "dotless ı", text: "Işık", typed: "isik" },
                { tag: "dotted İ", text: "İpek", typed: "ipek" },
                { tag: "ğ ü ö ç", text: "Güzgün Öç", typed: "guzgun oc" },
            ]
        }
        function test_foldMatchesTurkish(data) {
            verify(People.fold(data.text).includes(People.fold(data.typed)))
        }

        // Alt+↓/↑ and Ctrl+Tab go round the conversations in the list's order.
        function test_stepThroughConversations_data() {
            return [
                { tag: "wide", width: 1180 },
                { tag: "narrow", width: 800 },
            ]
        }
        function test_stepThroughConversations(data) {
            const window = open(demoController, data.width, 700)
            const shell = window.shell
            tryVerify(() => shell.conversations().length === 2)
            const keys = shell.conversations().map(entry => entry.key)
            const shown = () => shell.twoPane ? findChild(shell, "conversationPane").conversationKey
                                              : window.router.depth > 1 ? window.router.currentItem.conversationKey : ""
            const settle = () => tryCompare(window.router, "busy", false)
            windowKeys.press(window, Qt.Key_Down, Qt.AltModifier)
            tryVerify(() => shown() === keys[0])
            settle()
            windowKeys.press(window, Qt.Key_Down, Qt.AltModifier)
            tryVerify(() => shown() === keys[1])
            settle()
            windowKeys.press(window, Qt.Key_Tab, Qt.ControlModifier)
            tryVerify(() => shown() === keys[0], 5000, "round to the first")
            settle()
            windowKeys.press(window, Qt.Key_Up, Qt.AltModifier)
            tryVerify(() => shown() === keys[1])
            settle()
            if (shell.twoPane)
                findChild(shell, "conversationPane").close()
            else
                compare(window.router.depth, 2, "one chat page at a time")
        }

        // A double click on a row: one page, one load. Narrow, so pages are pushed.
        function test_openingTheChatOnTopAgainDoesNothing() {
            const window = open(demoController, 800, 600)
            const ayse = { name: "Ayşe", velkariCode: "VK-NONE" }
            verify(Navigation.openDirect(window.shell, ayse))
            compare(window.depth, 2)
            compare(Navigation.openDirect(window.shell, ayse), null)
            compare(window.depth, 2)
            verify(Navigation.openDirect(window.shell, { name: "Ali", velkariCode: "VK-OTHER" }))
            compare(window.depth, 3)
            window.popPage()
            window.popPage()
            tryCompare(window, "depth", 1)
        }

        // Wide, the pane keeps the conversation it shows instead of making it again.
        function test_openingTheChatInThePaneAgainKeepsItsPage() {
            const window = open(demoController, 1180, 780)
            const ayse = { name: "Ayşe", velkariCode: "VK-NONE" }
            const first = Navigation.openDirect(window.shell, ayse)
            verify(first)
            compare(window.depth, 1)
            compare(Navigation.openDirect(window.shell, ayse), first)
            compare(window.depth, 1)
        }
    }
}
