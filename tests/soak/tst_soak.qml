import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// Rounds of a week's use in one window and one process, each as a user goes:
// the administrator signs in by keyboard after a wrong password, opens
// "Admin" and signs out; a newcomer registers through the form (refused once
// for a name over 80 characters, then with a photo from the file dialog),
// confirms the e-mail, signs in and gets two group invitations live, accepts
// one and signs out; Ayşe signs in, Memo writes 250 messages and she clicks
// his row while they still arrive, pages back, opens the pages and dialogs,
// calls him and hangs up, and signs out. The sanitizers watch all of it.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: appComponent
        VelkariApp { visible: true }
    }

    TestCase {
        name: "Soak"
        when: windowShown

        property var app: null

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
            app = appComponent.createObject(root, { width: 1180, height: 780, controller: soak.controller })
            soak.attach(app)
            soak.start()
            tryCompare(app.gate, "screen", "signIn", 20000)
            // Until the X server has given it the keyboard, typed keys go nowhere.
            app.requestActivate()
            tryVerify(() => app.activeFocusItem !== null, 10000, "the window has the keyboard")
        }

        function cleanupTestCase() {
            if (app)
                app.destroy()
        }

        function keyboardOn(field) {
            if (!app.active)
                app.requestActivate()
            field.forceActiveFocus()
            tryVerify(() => field.activeFocus, 10000, field.objectName + " takes the keys")
        }

        function typeInto(field, text) {
            keyboardOn(field)
            field.selectAll()
            windowKeys.type(app, text)
            tryCompare(field, "text", text, 5000)
        }

        function authScreen() {
            tryCompare(app.gate, "screen", "signIn", 20000)
            return app.gate.currentScreen
        }

        function loginPanel() {
            const screen = authScreen()
            if (screen.currentTab !== 0)
                mouseClick(findChild(screen, "authTabs").itemAt(0))
            tryCompare(screen, "currentTab", 0)
            const panel = screen.loginPanel
            tryCompare(panel.panelState.security, "loading", false, 20000)
            return panel
        }

        // Types e-mail, code and password and presses Enter in the password field.
        function signInByKeyboard(email, password) {
            const panel = loginPanel()
            typeInto(findChild(panel, "emailField"), email)
            tryVerify(() => panel.panelState.security.codeText !== "", 20000)
            typeInto(findChild(panel, "codeField"), panel.panelState.security.codeText)
            typeInto(findChild(panel, "passwordField"), password)
            windowKeys.enter(app)
        }

        // Polls `condition` until it holds or `ms` have passed; false then.
        function waitUntil(condition, ms) {
            const end = Date.now() + ms
            while (!condition()) {
                if (Date.now() > end)
                    return false
                wait(20)
            }
            return true
        }

        function signIn(email, password) {
            const panel = loginPanel()
            signInByKeyboard(email, password)
            const code = panel.panelState.security.codeText
            // A refusal brings a new code.
            if (!waitUntil(() => app.gate.screen === "home"
                           || (panel.panelState.security.codeText !== code && !soak.controller.busy), 20000))
                fail("no answer to the sign-in as " + email)
            if (app.gate.screen !== "home") {
                // Kept apart from the sanitizers' findings: the shown code was refused. Again, with the new one.
                soak.finding("the sign-in as " + email + " was refused: " + soak.controller.error)
                signInByKeyboard(email, password)
            }
            if (!waitUntil(() => app.gate.screen === "home", 20000)) {
                grabImage(app.contentItem).save(soak.screenshotPath("soak_sign_in_failed"))
                fail("not signed in as " + email + ": \"" + app.snackHost.message + "\"")
            }
            const shell = app.gate.currentScreen
            tryVerify(() => shell.currentPage !== null, 10000)
            return shell
        }

        function rail(shell, label) {
            const button = findChild(shell, "rail_" + label)
            const shown = () => shell.destinations[shell.selectedIndex].label === label
            mouseClick(button)
            if (!waitUntil(shown, 3000)) {
                // As a user would: once more, after the double-click time.
                soak.finding("a click on \"" + label + "\" in the rail did nothing")
                wait(Qt.styleHints.mouseDoubleClickInterval + 50)
                mouseClick(button)
            }
            if (!waitUntil(shown, 10000)) {
                grabImage(app.contentItem).save(soak.screenshotPath("soak_rail_failed"))
                fail(label + " is not shown")
            }
        }

        function signOut(shell) {
            soak.hangUp()
            // A sign-out pressed while the sign-in still loads is refused as busy.
            tryVerify(() => !soak.controller.busy, 20000, "the sign-in has settled")
            rail(shell, "Profil")
            let button = null
            tryVerify(() => shell.currentPage && (button = findChild(shell.currentPage, "logoutButton")) !== null,
                      10000, "the profile page with \"Çıkış yap\"")
            button.clicked()
            tryCompare(app.gate, "screen", "signIn", 20000)
            compare(app.router.depth, 1)
        }

        function tryFind(parent, name) {
            let found = null
            tryVerify(() => (found = findChild(parent, name)) !== null, 10000, name + " is there")
            return found
        }

        function rowIndex(page, test) {
            const rows = page.pageState.rows
            for (let i = 0; i < rows.count; ++i)
                if (test(rows.index(i, 0)))
                    return i
            return -1
        }

        function rowItem(page, rowKey) {
            const rows = page.pageState.rows
            const i = rowIndex(page, index => rows.data(index, DashboardRowModel.KeyRole) === rowKey)
            if (i < 0)
                return null
            page.list.positionViewAtIndex(i, ListView.Contain)
            return page.list.itemAtIndex(i)
        }

        function countOfKind(page, kind) {
            const rows = page.pageState.rows
            let n = 0
            for (let i = 0; i < rows.count; ++i)
                if (rows.data(rows.index(i, 0), DashboardRowModel.KindRole) === kind)
                    ++n
            return n
        }

        function adminVisit(round) {
            soak.note("round " + round + ": the administrator")
            const panel = loginPanel()
            const code = panel.panelState.security.codeText
            signInByKeyboard("admin@velkari.test", "yanlis-" + round)
            // The refusal brings a new code and says why under the buttons.
            tryVerify(() => panel.panelState.security.codeText !== code && !soak.controller.busy, 20000)
            compare(findChild(panel, "controllerError").text, "E-posta veya şifre hatalı.")
            verify(findChild(panel, "controllerError").visible)
            const shell = signIn("admin@velkari.test", soak.password)
            rail(shell, "Admin")
            const admin = shell.currentPage
            verify(admin.title === "Yönetim")
            tryVerify(() => findChild(admin, "adminList").count > 3, 20000, "the users are listed")
            signOut(shell)
        }

        function registerNewcomer(round) {
            soak.note("round " + round + ": a newcomer registers")
            const screen = authScreen()
            mouseClick(findChild(screen, "authTabs").itemAt(1))
            tryCompare(screen, "currentTab", 1)
            tryVerify(() => screen.registerPanel !== null)
            const panel = screen.registerPanel
            const state = panel.panelState
            tryCompare(state.security, "loading", false, 20000)
            const email = "deniz" + round + "@velkari.test"
            state.name = "D".repeat(81)
            state.age = "27"
            state.email = email
            state.password = "Deniz-sifre-7"
            state.passwordRepeat = "Deniz-sifre-7"
            findChild(panel, "photoButton").clicked()
            tryCompare(state.prompts.openDialogs, "length", 1, 10000)
            const picker = state.prompts.openDialogs[0]
            picker.selectedFile = soak.photoUrl
            picker.accepted()
            tryCompare(state, "photoName", "yuz.png", 10000)
            tryVerify(() => state.security.codeText !== "", 20000)
            state.security.code = state.security.codeText
            findChild(panel, "registerButton").clicked()
            tryCompare(app.snackHost, "message", "Ad en fazla 80 karakter olabilir.", 20000)
            verify(app.snackHost.isError)

            // A new code comes with the refusal.
            state.name = "Deniz " + round
            tryVerify(() => !state.registering && !state.security.loading && state.security.codeText !== ""
                      && state.security.code === "", 20000)
            state.security.code = state.security.codeText
            findChild(panel, "registerButton").clicked()
            tryCompare(app.snackHost, "message",
                       "Kayıt tamamlandı. Giriş yapmadan önce e-postana gönderilen token ile hesabını doğrula.", 20000)

            // The token from the e-mail, typed into "E-posta onayla".
            const login = loginPanel()
            findChild(login, "confirmButton").clicked()
            tryCompare(login.panelState.prompts.openDialogs, "length", 1, 10000)
            const dialog = login.panelState.prompts.openDialogs[0]
            tryCompare(dialog, "opened", true, 10000)
            const token = soak.confirmationToken(email)
            verify(token !== "")
            typeInto(dialog.contentItem, token) // the dialog's one field
            windowKeys.enter(app)
            tryVerify(() => app.snackHost.message !== "" && !app.snackHost.isError
                      && app.snackHost.message.indexOf("Kayıt tamamlandı") < 0, 20000, "the confirmation's answer")

            soak.note("round " + round + ": the newcomer gets two invitations")
            const shell = signIn(email, "Deniz-sifre-7")
            const page = shell.currentPage
            const code = soak.controller.user.velkariCode
            // Live: while the hub is connected.
            tryVerify(() => soak.controller.realtime.connected, 20000, "the hub is connected")
            soak.inviteToTwoGroups(code, round)
            tryVerify(() => countOfKind(page, "invitation") === 2, 20000, "both invitations are shown")
            const rows = page.pageState.rows
            const i = rowIndex(page, index => rows.data(index, DashboardRowModel.KindRole) === "invitation")
            page.list.positionViewAtIndex(i, ListView.Contain)
            let tile = null
            tryVerify(() => (tile = page.list.itemAtIndex(i)) !== null && tile.content !== null, 10000)
            tile.content.acceptControl.clicked()
            tryVerify(() => countOfKind(page, "invitation") === 1 && countOfKind(page, "group") === 1, 20000,
                      "one accepted, one left")
            signOut(shell)
        }

        function ayseWeek(round) {
            soak.note("round " + round + ": Ayşe and 250 messages")
            const shell = signIn("ayse@velkari.test", soak.password)
            const page = shell.currentPage
            const rowKey = "contact:" + soak.memoCode()
            const key = "direct/" + soak.memoCode()
            tryVerify(() => soak.controller.realtime.connected, 20000, "the hub is connected")
            tryVerify(() => rowItem(page, rowKey) !== null, 20000, "Memo's row")
            soak.burstToAyse(250, round)
            // While the burst still arrives.
            mouseClick(rowItem(page, rowKey))
            const pane = shell.conversationPane
            tryVerify(() => pane.page !== null && pane.conversationKey === key, 20000)
            const chat = pane.page
            tryVerify(() => chat.chatState.messages.count >= 50, 30000, "the newest page")
            const more = findChild(chat, "loadMoreButton")
            if (more && more.visible) {
                more.clicked()
                tryVerify(() => chat.chatState.messages.count >= 100, 30000, "an older page")
            }

            soak.note("round " + round + ": pages and dialogs")
            rail(shell, "Ara")
            const search = shell.currentPage
            typeInto(tryFind(search, "queryField"), "zey")
            rail(shell, "Profil")
            tryFind(shell.currentPage, "settingsSection")
            rail(shell, "Sohbetler")
            windowKeys.press(app, Qt.Key_F1)
            tryVerify(() => app.shortcutHelp && app.shortcutHelp.opened, 10000)
            windowKeys.escape(app)
            tryVerify(() => !app.shortcutHelp.opened, 10000)
            const switcher = shell.openSwitcher()
            tryCompare(switcher, "opened", true, 10000)
            windowKeys.escape(app)
            tryCompare(switcher, "opened", false, 10000)
            findChild(page, "newGroupButton").clicked()
            tryVerify(() => !!page.lastDialog && page.lastDialog.opened, 10000)
            windowKeys.escape(app)
            tryVerify(() => !page.lastDialog || !page.lastDialog.opened, 10000)

            soak.note("round " + round + ": a call to Memo")
            mouseClick(rowItem(page, rowKey))
            tryVerify(() => pane.page !== null && pane.conversationKey === key, 20000)
            soak.expectCall()
            findChild(pane.page, "callButton").clicked()
            tryVerify(() => soak.rung(), 20000, "it rings at Memo")
            verify(soak.answer())
            tryVerify(() => soak.controller.hasActiveCall
                      && soak.controller.activeCall.status === "Ses bağlantısı aktif", 30000, "the call is up")
            tryVerify(() => app.topRouteName() === "velkari-active-call", 10000)
            tryFind(app.router.currentItem, "endButton").clicked()
            tryVerify(() => !soak.controller.hasActiveCall, 20000)
            tryVerify(() => soak.memoCallStatus() === "Arama sonlandı", 20000)
            soak.hangUp()
            // The stack takes no clicks while the call page slides away.
            tryVerify(() => app.router.depth === 1 && !app.router.busy, 10000)
            signOut(shell)
        }

        // One process for all rounds: what one round leaves behind meets the next.
        function test_rounds() {
            let round = 1
            for (; soak.goOn(round); ++round) {
                adminVisit(round)
                registerNewcomer(round)
                ayseWeek(round)
            }
            soak.finished(round - 1)
        }
    }
}
