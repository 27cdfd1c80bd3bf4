import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Velkari
import Velkari.Screens

// The home pages in a window: the counters' layout by width, the invitation
// line, the dashboard of a demo account and of a new one, the connection dot
// following the hub by itself, the "Yeni grup" dialog and the search page,
// with screenshots of each.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: stripComponent; MetricStrip { } }
    Component { id: inviteComponent; InviteTile { width: 400 } }
    Component { id: authComponent; AuthScreen { anchors.fill: parent } }

    Component {
        id: windowComponent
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
    }

    TestCase {
        name: "HomePages"
        when: windowShown

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
        }

        function open(controller, width, height) {
            const window = createTemporaryObject(windowComponent, root,
                                                 { controller: controller, width: width, height: height })
            window.requestActivate()
            tryCompare(window, "active", true)
            return window
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            wait(300)
            const image = grabImage(window.contentItem)
            image.save(screenshotDir + "/" + name + ".png")
            return image
        }

        // The delegate of the row with `key`, scrolled into view.
        function rowItem(page, key) {
            const rows = page.pageState.rows
            for (let i = 0; i < rows.count; ++i) {
                if (rows.data(rows.index(i, 0), DashboardRowModel.KeyRole) === key) {
                    page.list.positionViewAtIndex(i, ListView.Contain)
                    return page.list.itemAtIndex(i)
                }
            }
            return null
        }

        function test_stripLayout_data() {
            return [
                { tag: "429", width: 429, inRow: false },
                { tag: "430", width: 430, inRow: true },
            ]
        }
        function test_stripLayout(data) {
            const strip = createTemporaryObject(stripComponent, root,
                                                { width: data.width, unreadTotal: 12, contactCount: 3, groupCount: 1 })
            compare(strip.inRow, data.inRow)
            const unread = findChild(strip, "metricUnread")
            const groups = findChild(strip, "metricGroups")
            tryVerify(() => unread.width > 0)
            if (data.inRow) {
                compare(groups.y, unread.y)
                fuzzyCompare(unread.width, groups.width, 1)
                verify(unread.width < data.width / 3 + 1)
            } else {
                verify(groups.y > unread.y)
                compare(unread.width, data.width)
            }
            compare(findChild(unread, "value").text, "12")
        }

        function test_inviteLine_data() {
            return [
                { tag: "expiring", expiresAt: new Date(2026, 2, 5, 9, 7), text: "Son: 05.03 09:07" },
                { tag: "no expiry", expiresAt: null, text: "Grup daveti" },
            ]
        }
        function test_inviteLine(data) {
            const tile = createTemporaryObject(inviteComponent, root,
                                               { group: { name: "Proje Ekibi" }, expiresAt: data.expiresAt })
            compare(findChild(tile, "subtitleLabel").text, data.text)
            compare(findChild(tile, "titleLabel").text, "Proje Ekibi")
        }

        function test_inviteBusyTurnsBothOff() {
            const tile = createTemporaryObject(inviteComponent, root,
                                               { group: { name: "Proje Ekibi" }, acceptTask: () => {},
                                                 declineTask: () => {} })
            verify(findChild(tile, "acceptButton").pressable)
            verify(findChild(tile, "declineButton").pressable)
            tile.busy = true
            verify(!findChild(tile, "acceptButton").pressable)
            verify(!findChild(tile, "declineButton").pressable)
        }

        function test_demoDashboard() {
            const window = open(demoController, 1180, 780)
            const page = window.shell.currentPage
            const rows = page.pageState.rows
            tryVerify(() => rows.count > 5)
            const contacts = rowItem(page, "contacts")
            compare(findChild(contacts, "subtitleLabel").text, "1 konuşma")
            compare(findChild(rowItem(page, "groups"), "subtitleLabel").text, "1 grup")
            verify(rowItem(page, "invitations") !== null)
            const strip = rowItem(page, "metrics").content
            verify(strip.inRow)
            compare(findChild(findChild(strip, "metricUnread"), "value").text, "2")
            shoot(window, "dashboard_wide")

            window.width = 420
            tryVerify(() => !window.shell.wide)
            tryVerify(() => !rowItem(page, "metrics").content.inRow)
            shoot(window, "dashboard_narrow")
        }

        function test_collapsingRemovesRows() {
            const window = open(demoController, 1180, 780)
            const page = window.shell.currentPage
            tryVerify(() => page.pageState.rows.count > 5)
            const before = page.pageState.rows.count
            mouseClick(rowItem(page, "contacts"))
            tryCompare(page.pageState, "contactsExpanded", false)
            compare(page.pageState.rows.count, before - 1)
            mouseClick(rowItem(page, "contacts"))
            tryCompare(page.pageState.rows, "count", before)
        }

        function test_emptyDashboard() {
            const window = open(emptyController, 1180, 780)
            const page = window.shell.currentPage
            tryCompare(page.pageState.rows, "count", 5)
            compare(page.pageState.rows.data(page.pageState.rows.index(0, 0), DashboardRowModel.PreviewRole), "")
            compare(findChild(rowItem(page, "contacts"), "subtitleLabel").text, "0 konuşma")
            compare(findChild(rowItem(page, "groups"), "subtitleLabel").text, "0 grup")
            compare(rowItem(page, "contacts-empty").content.message,
                    "Henüz konuşma yok. Arama sekmesinden kişi bulabilirsin.")
            compare(rowItem(page, "groups-empty").content.message, "Henüz grup yok. Yeni grup oluşturabilirsin.")
            compare(rowItem(page, "invitations"), null)
            const strip = rowItem(page, "metrics").content
            for (const name of ["metricUnread", "metricContacts", "metricGroups"])
                compare(findChild(findChild(strip, name), "value").text, "0")
            shoot(window, "dashboard_empty")
        }

        function test_connectionDotFollowsTheHub() {
            const window = open(demoController, 1180, 780)
            const page = window.shell.currentPage
            const dot = findChild(page, "connectionDot")
            tryCompare(dot, "connected", true, 10000)
            compare(dot.tip, "Gerçek zamanlı bağlantı açık")
            const loads = demoHub.requests("GET /api/mobile/chats")
            verify(!window.connectionBar.visible)
            demoHub.drop()
            tryCompare(dot, "connected", false)
            compare(dot.tip, "Bağlantı yeniden kuruluyor")
            // The window says so too, in a bar above the pages.
            tryCompare(window.connectionBar, "visible", true, 5000)
            verify(window.connectionBar.height > 0)
            compare(window.connectionBar.Accessible.name, "Bağlantı yok, yeniden bağlanılıyor…")
            demoHub.restore()
            // The dot turns green by itself; the dashboard then catches up with
            // what the server sent while the hub was away, once and silently.
            tryCompare(dot, "connected", true, 10000)
            tryCompare(window.connectionBar, "visible", false)
            compare(window.connectionBar.height, 0)
            tryVerify(() => demoHub.requests("GET /api/mobile/chats") === loads + 1, 10000)
            verify(!demoController.busy)
        }

        function test_groupDialog() {
            const window = open(emptyController, 1180, 780)
            const page = window.shell.currentPage
            mouseClick(findChild(page, "newGroupButton"))
            tryVerify(() => !!page.lastDialog && page.lastDialog.opened)
            const field = findChild(page.lastDialog.contentItem, "groupNameField")
            tryCompare(field, "activeFocus", true)
            windowKeys.type(window, "Kitap Kulubu")
            compare(page.lastDialog.draft.name, "Kitap Kulubu")
            compare(findChild(page.lastDialog.contentItem, "photoButton").text, "Fotoğraf seç")
            shoot(window, "group_dialog")
            mouseClick(findChild(page.lastDialog.footer, "createButton"))
            tryVerify(() => rowItem(page, "groups-empty") === null, 10000)
            tryCompare(findChild(rowItem(page, "groups"), "subtitleLabel"), "text", "1 grup")
            tryVerify(() => !page.lastDialog, 10000) // closed once the group exists
        }

        function test_searchPage() {
            const window = open(demoController, 1180, 780)
            mouseClick(findChild(window.shell, "rail_Ara"))
            tryCompare(window.shell, "selectedIndex", 1)
            const page = window.shell.currentPage
            const field = findChild(page, "queryField")
            verify(findChild(page, "searchEmpty").visible)
            compare(findChild(page, "searchEmpty").message, "Arama için en az 3 karakter yaz.")
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            windowKeys.type(window, "met")
            tryVerify(() => page.pageState.results.count >= 2, 10000)
            tryCompare(page.pageState, "searching", false)
            verify(!findChild(page, "searchEmpty").visible)
            // "met": Ahmet Demir and Mehmet Öz (nickname Memo), by their labels.
            // Delegates come with the list's next layout, not with the count.
            tryVerify(() => page.list.itemAtIndex(0) !== null && page.list.itemAtIndex(1) !== null)
            const first = page.list.itemAtIndex(0)
            compare(findChild(first, "titleLabel").text, "Ahmet")
            compare(findChild(page.list.itemAtIndex(1), "titleLabel").text, "Memo")
            compare(findChild(first, "friendButton").tooltip, "Arkadaş ekle")
            shoot(window, "search_results")
            // ↓ from the field walks the results, ↑ from the first goes back to it.
            windowKeys.press(window, Qt.Key_Down)
            tryCompare(first, "activeFocus", true)
            windowKeys.press(window, Qt.Key_Down)
            tryCompare(page.list.itemAtIndex(1), "activeFocus", true)
            windowKeys.press(window, Qt.Key_Up)
            windowKeys.press(window, Qt.Key_Up)
            tryCompare(field, "activeFocus", true)

            // Long enough and matching nobody: the empty result says so, not the length hint.
            field.selectAll()
            windowKeys.type(window, "zzzq")
            tryVerify(() => page.pageState.results.count === 0 && !page.pageState.searching, 10000)
            verify(findChild(page, "searchEmpty").visible)
            compare(findChild(page, "searchEmpty").message, "Sonuç bulunamadı.")
        }

        // The first row of `kind` ("contact", "group"), scrolled into view.
        function firstRow(page, kind) {
            const rows = page.pageState.rows
            for (let i = 0; i < rows.count; ++i) {
                if (rows.data(rows.index(i, 0), DashboardRowModel.KindRole) === kind) {
                    page.list.positionViewAtIndex(i, ListView.Contain)
                    return page.list.itemAtIndex(i)
                }
            }
            return null
        }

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

        function inside(item, scope) {
            for (let at = item; at; at = at.parent)
                if (at === scope)
                    return true
            return false
        }

        // Tab from `start` until the focus is back on it (at most `limit`
        // presses); the items it passed, in order. Null when it never came back.
        function tabRound(window, start, limit, each) {
            start.forceActiveFocus(Qt.TabFocusReason)
            const passed = []
            for (let n = 0; n < limit; ++n) {
                windowKeys.press(window, Qt.Key_Tab)
                const item = window.activeFocusItem
                if (item === start)
                    return passed
                passed.push(item)
                if (each)
                    each(item)
            }
            return null
        }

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
