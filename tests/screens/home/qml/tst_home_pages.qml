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

    HomeTestCase {
        name: "HomePages"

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
    }
}
