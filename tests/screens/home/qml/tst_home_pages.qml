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

            // Long enough and matching nobody: the empty result says so, not the length hint.
            field.selectAll()
            windowKeys.type(window, "zzzq")
            tryVerify(() => page.pageState.results.count === 0 && !page.pageState.searching, 10000)
            verify(findChild(page, "searchEmpty").visible)
            compare(findChild(page, "searchEmpty").message, "Sonuç bulunamadı.")
        }

        // Ctrl+K from another page of the shell: "Ara" with the field taking
        // the keys (its earlier text selected, so typing replaces it); not
        // while a page is pushed above the shell.
        function test_ctrlKFocusesTheSearch() {
            const window = open(demoController, 1180, 780)
            mouseClick(findChild(window.shell, "rail_Ara"))
            tryCompare(window.shell, "selectedIndex", 1)
            const search = window.shell.pageLoaders[1].item
            const field = findChild(search, "queryField")
            search.pageState.query = "xyz"
            mouseClick(findChild(window.shell, "rail_Profil"))
            tryCompare(window.shell, "selectedIndex", 2)
            verify(!field.activeFocus)

            windowKeys.press(window, Qt.Key_K, Qt.ControlModifier)
            tryCompare(window.shell, "selectedIndex", 1)
            tryCompare(field, "activeFocus", true)
            compare(field.selectedText, "xyz")
            windowKeys.type(window, "met")
            compare(search.pageState.query, "met")

            mouseClick(findChild(window.shell, "rail_Sohbetler"))
            tryCompare(window.shell, "selectedIndex", 0)
            const page = Navigation.openDirect(window.shell, { name: "Ayşe", velkariCode: "VK-NONE" })
            verify(page)
            tryVerify(() => !window.shell.visible)
            windowKeys.press(window, Qt.Key_K, Qt.ControlModifier)
            compare(window.shell.selectedIndex, 0)
            window.popPage()
            tryVerify(() => window.shell.visible)
        }

        // A double click on a row: one page, one load.
        function test_openingTheChatOnTopAgainDoesNothing() {
            const window = open(demoController, 1180, 780)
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
    }
}
