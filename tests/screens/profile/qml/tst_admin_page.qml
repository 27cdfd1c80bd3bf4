import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The admin page in a window, as the demo "Admin" and the demo "SuperAdmin":
// sections and tiles, the menus each of them gets, a search with Enter, and
// a ban through the reason dialog.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: windowComponent
        ApplicationWindow {
            id: window
            property alias page: page
            property alias snackHost: snack
            property alias controller: page.controller
            visible: true
            color: Theme.background
            font.family: Theme.fontFamily
            AdminPage { id: page; anchors.fill: parent }
            SnackHost { id: snack; parent: window.Overlay.overlay }
        }
    }

    TestCase {
        name: "AdminPage"
        when: windowShown

        function open(controller) {
            const window = createTemporaryObject(windowComponent, root,
                                                 { width: 1000, height: 1150, controller: controller })
            window.requestActivate()
            tryCompare(window, "active", true)
            tryCompare(window.page.pageState, "loading", false, 10000)
            return window
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            wait(300)
            grabImage(window.contentItem).save(screenshotDir + "/" + name + ".png")
        }

        function tileOf(page, email) {
            const list = findChild(page, "adminList")
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const tile = list.contentItem.children[i]
                if (tile.contact === email)
                    return tile
            }
            return null
        }

        // The visible entries of the menu opened on the tile of `email`.
        function menuOf(window, email) {
            const page = window.page
            const tile = tileOf(page, email)
            verify(tile, "a tile for " + email)
            wait(Qt.styleHints.mouseDoubleClickInterval + 20) // two quick clicks would be a double click
            mouseClick(findChild(tile, "userMenuButton"))
            const menu = page.userMenu
            tryCompare(menu, "opened", true)
            const entries = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.visible)
                    entries.push(item.text + (item.enabled ? "" : " (kapalı)"))
            }
            return entries
        }

        function closeMenu(window) {
            window.page.userMenu.close()
            tryCompare(window.page.userMenu, "visible", false)
        }

        function test_asAdmin() {
            const window = open(adminController)
            const page = window.page
            compare(findChild(findChild(page, "reportsSection"), "subtitle").text, "1 kayıt")
            compare(findChild(findChild(page, "usersSection"), "subtitle").text, "5 kullanıcı")
            compare(findChild(page, "reportTitle").text, "Memo bildirildi")
            compare(findChild(page, "reportReason").text, "Sürekli istenmeyen mesajlar gönderiyor.")
            verify(!findChild(page, "noReports").visible)
            verify(!findChild(page, "loadingBar").visible)
            tryVerify(() => tileOf(page, "zeynep@velkari.test") !== null)
            compare(tileOf(page, "superadmin@velkari.test").secondLine, "superadmin@velkari.test • SuperAdmin")
            compare(tileOf(page, "zeynep@velkari.test").secondLine, "zeynep@velkari.test • Kullanıcı")
            shoot(window, "admin_page_admin")

            compare(menuOf(window, "ayse@velkari.test"), ["Banla", "Hesabı sil"])
            shoot(window, "admin_menu_admin")
            closeMenu(window)
            compare(menuOf(window, "superadmin@velkari.test"), ["Yetki yok (kapalı)"])
            closeMenu(window)
            compare(menuOf(window, "admin@velkari.test"), ["Yetki yok (kapalı)"])
            closeMenu(window)
        }

        function test_asSuperAdmin() {
            const window = open(superController)
            const page = window.page
            tryVerify(() => tileOf(page, "zeynep@velkari.test") !== null)
            compare(menuOf(window, "ayse@velkari.test"), ["Banla", "Hesabı sil", "Admin yap"])
            shoot(window, "admin_menu_superadmin")
            closeMenu(window)
            compare(menuOf(window, "admin@velkari.test"), ["Banla", "Hesabı sil"])
            closeMenu(window)
            compare(menuOf(window, "superadmin@velkari.test"), ["Yetki yok (kapalı)"])
            closeMenu(window)
            shoot(window, "admin_page_superadmin")
        }

        function test_searchWithEnter() {
            const window = open(superController)
            const page = window.page
            const field = findChild(page, "searchField")
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            windowKeys.type(window, "zeynep")
            compare(page.pageState.searchText, "zeynep")
            windowKeys.enter(window)
            tryCompare(page.pageState.users, "count", 1, 10000)
            tryCompare(page.pageState, "loading", false)
            compare(findChild(findChild(page, "usersSection"), "subtitle").text, "1 kullanıcı")
            compare(field.text, "zeynep")
            // The arrow button loads the same way.
            page.pageState.searchText = ""
            mouseClick(findChild(page, "searchButton"))
            tryCompare(page.pageState.users, "count", 5, 10000)
        }

        // A search with no result, then one with results: the tiles fill the
        // emptied list while the search field has the keyboard, and a list hands
        // its current row the focus of its own scope, which holds the field.
        function test_searchFieldKeepsTheKeyboardWhenTilesCome() {
            const window = open(superController)
            const page = window.page
            const field = findChild(page, "searchField")
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            windowKeys.type(window, "nobody")
            windowKeys.enter(window)
            tryCompare(page.pageState.users, "count", 0, 10000)
            tryCompare(page.pageState, "loading", false)
            for (let i = 0; i < 6; ++i)
                windowKeys.press(window, Qt.Key_Backspace)
            compare(page.pageState.searchText, "")
            windowKeys.enter(window)
            tryCompare(page.pageState.users, "count", 5, 10000)
            tryVerify(() => tileOf(page, "zeynep@velkari.test") !== null)
            waitForRendering(window.contentItem)
            verify(field.activeFocus, "the field keeps the keyboard")
            windowKeys.type(window, "zey")
            compare(page.pageState.searchText, "zey")
        }

        // Banned through the reason dialog, the menu then offers "Engeli kaldır"; unbanned again.
        function test_banInTheView() {
            const window = open(superController)
            const page = window.page
            tryVerify(() => tileOf(page, "mehmet@velkari.test") !== null)
            menuOf(window, "mehmet@velkari.test")
            page.userMenu.itemAt(0).triggered()
            page.userMenu.close()
            const prompts = page.pageState.prompts
            tryVerify(() => prompts.openDialogs.length === 1)
            const dialog = prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Ban nedeni")
            verify(page.pageState.actionBusy)
            verify(!findChild(tileOf(page, "ayse@velkari.test"), "userMenuButton").enabled)
            tryCompare(findChild(dialog.contentItem, "textField") || dialog.contentItem, "activeFocus", true)
            windowKeys.type(window, "Spam")
            mouseClick(findChild(dialog.footer, "okButton"))
            tryCompare(page.pageState, "actionBusy", false, 10000)
            verify(findChild(tileOf(page, "ayse@velkari.test"), "userMenuButton").enabled)
            tryVerify(() => tileOf(page, "mehmet@velkari.test").isBanned, 10000)
            compare(menuOf(window, "mehmet@velkari.test"), ["Engeli kaldır", "Hesabı sil", "Admin yap"])
            page.userMenu.itemAt(0).triggered()
            page.userMenu.close()
            tryVerify(() => !tileOf(page, "mehmet@velkari.test").isBanned, 10000)
            verify(!window.snackHost.showing)
        }
    }
}
