import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The sign-in screen in a window: the wide and compact layouts, what the
// view shows of the challenge in both forms, a failed sign-in as the user
// sees it, and screenshots of each.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: windowComponent
        ApplicationWindow {
            id: window
            property alias screen: screen
            property alias snackHost: snack
            property alias controller: screen.controller
            visible: true
            color: Theme.background
            font.family: Theme.fontFamily
            AuthScreen { id: screen; anchors.fill: parent }
            SnackHost { id: snack; parent: window.Overlay.overlay }
        }
    }

    TestCase {
        name: "AuthScreen"
        when: windowShown

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
        }

        function open(width, height, controller) {
            const window = createTemporaryObject(windowComponent, root,
                                                 { width: width, height: height, controller: controller })
            // `active` says nothing here: the window is a transient child of the test's
            // own window and reports that one's state. Until the X server has moved the
            // keyboard focus to it, no item in it gets the active focus and typed keys
            // go nowhere; then the window has an active focus item.
            window.requestActivate()
            tryVerify(() => window.activeFocusItem !== null, 10000, "the window has the keyboard")
            const security = window.screen.loginPanel.panelState.security
            tryCompare(security, "loading", false, 10000)
            return window
        }

        function showRegistration(window) {
            const screen = window.screen
            compare(screen.registerPanel, null)
            mouseClick(findChild(screen, "authTabs").itemAt(1))
            tryCompare(screen, "currentTab", 1)
            tryVerify(() => screen.registerPanel !== null)
            tryCompare(screen.registerPanel.panelState.security, "loading", false, 10000)
            // Let the swipe to the tab finish before pressing into it.
            const pages = findChild(screen, "authPages").contentItem
            tryVerify(() => Math.abs(screen.registerPanel.mapToItem(pages, 0, 0).x) < 0.5, 5000,
                      "the registration tab is in place")
            return screen.registerPanel
        }

        // Scrolls `list` to its end until `item` lies wholly inside it.
        function scrollToEnd(list, item) {
            tryVerify(() => {
                list.contentY = Math.max(0, list.contentHeight - list.height)
                const top = item.mapToItem(list, 0, 0).y
                return top >= 0 && top + item.height <= list.height
            }, 5000, item.objectName + " is in view")
        }

        // Clicks into a field and waits until it takes the keys.
        function focusField(field) {
            mouseClick(field)
            tryVerify(() => field.activeFocus, 5000, field.objectName + " takes the focus")
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            // Only for the picture's looks (a click's ripple fading); nothing is checked on it.
            wait(300)
            const image = grabImage(window.contentItem)
            image.save(screenshotDir + "/" + name + ".png")
            return image
        }

        function typeText(window, text) {
            windowKeys.type(window, text)
        }

        function visibleItem(parent, name) {
            const item = findChild(parent, name)
            return item && item.visible ? item : null
        }

        function test_layouts_data() {
            return [
                { tag: "wide", width: 1180, height: 780, wide: true, compactBrand: false, shot: "signin_wide" },
                { tag: "761 wide", width: 761, height: 760, wide: true, compactBrand: false },
                { tag: "wide but low", width: 1180, height: 719, wide: true, compactBrand: true },
                { tag: "760 compact", width: 760, height: 800, wide: false, compactBrand: true },
                { tag: "compact", width: 420, height: 820, wide: false, compactBrand: true, shot: "signin_compact" },
            ]
        }

        function test_layouts(data) {
            const window = open(data.width, data.height, codeController)
            const screen = window.screen
            compare(screen.wide, data.wide)
            compare(screen.compactBrand, data.compactBrand)
            tryVerify(() => !!visibleItem(screen, data.compactBrand ? "compactAuthBrand" : "authBrand"))
            verify(!visibleItem(screen, data.compactBrand ? "authBrand" : "compactAuthBrand"))
            const card = findChild(screen, "authCard")
            if (data.wide) {
                // Brand and card share the row; the card's height is clamped to 520 … 720.
                verify(card.width < screen.width / 2)
                compare(card.height, Math.max(520, Math.min(720, data.height - 48)))
            } else {
                compare(card.height, Math.max(380, Math.min(560, data.height - 112)))
                verify(card.width > screen.width - 40)
            }
            // The code challenge shows its code and the code field.
            const codeLine = findChild(screen.loginPanel, "codeLine")
            verify(codeLine.visible)
            compare(codeLine.text, "Kod: " + screen.loginPanel.panelState.security.codeText)
            verify(findChild(screen.loginPanel, "codeField").visible)
            verify(!findChild(screen.loginPanel, "botTokenField").visible)
            if (data.shot)
                shoot(window, data.shot)
        }

        function test_registrationTab() {
            const window = open(1180, 780, codeController)
            const panel = showRegistration(window)
            focusField(findChild(panel, "nameField"))
            typeText(window, "a")
            compare(panel.panelState.name, "a")
            panel.panelState.name = "Ada Lovelace"
            panel.panelState.age = "36"
            panel.panelState.email = "ada@velkari.test"
            compare(findChild(panel, "nameField").text, "Ada Lovelace")
            compare(findChild(panel, "photoButton").text, "Profil fotoğrafı seç")
            compare(findChild(panel, "genderBox").currentText, "Belirtmek istemiyorum")
            shoot(window, "register_tab")
            // Without a photo the last check speaks.
            panel.panelState.password = "x"
            panel.panelState.passwordRepeat = "x"
            panel.panelState.security.code = panel.panelState.security.codeText
            // The button is below the visible part of the list.
            const button = findChild(panel, "registerButton")
            scrollToEnd(panel.contentItem, button)
            mouseClick(button)
            tryCompare(window.snackHost, "message", "Profil fotoğrafı gerekli.")
            verify(window.snackHost.isError)
            window.snackHost.dismiss()
        }

        // A newcomer on a client that has no cookie yet: the registration goes
        // through with the code shown, and the photo comes from the file dialog.
        function test_registerInTheView() {
            const window = open(1180, 780, freshController)
            const panel = showRegistration(window)
            const state = panel.panelState
            state.name = "Deniz"
            state.age = "27"
            state.email = "deniz@velkari.test"
            state.password = "Deniz-sifre-7"
            state.passwordRepeat = "Deniz-sifre-7"
            state.security.code = state.security.codeText
            scrollToEnd(panel.contentItem, findChild(panel, "registerButton"))
            mouseClick(findChild(panel, "photoButton"))
            tryCompare(state.prompts.openDialogs, "length", 1)
            const picker = state.prompts.openDialogs[0]
            // The dialog reports the chosen file; its own browsing is Qt's.
            picker.selectedFile = photoUrl
            compare(String(picker.selectedFile), String(photoUrl))
            picker.accepted()
            tryCompare(state, "photoName", "yuz.png")
            compare(findChild(panel, "photoButton").text, "yuz.png")
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(findChild(panel, "registerButton"))
            tryCompare(window.snackHost, "message",
                       "Kayıt tamamlandı. Giriş yapmadan önce e-postana gönderilen token ile hesabını doğrula.", 10000)
            verify(!window.snackHost.isError)
        }

        function test_failedSignInAsSeen() {
            const window = open(1180, 780, codeController)
            const panel = window.screen.loginPanel
            const first = panel.panelState.security.codeText
            focusField(findChild(panel, "emailField"))
            typeText(window, "kimse@velkari.test")
            focusField(findChild(panel, "passwordField"))
            typeText(window, "yanlis")
            const codeField = findChild(panel, "codeField")
            focusField(codeField)
            typeText(window, first)
            compare(panel.panelState.security.code, first)
            mouseClick(findChild(panel, "signInButton"))
            tryCompare(window.snackHost, "message", "E-posta veya şifre hatalı.", 10000)
            // A new code, an empty code field and the controller's error under the buttons.
            tryVerify(() => panel.panelState.security.codeText !== first, 10000)
            compare(codeField.text, "")
            const error = findChild(panel, "controllerError")
            verify(error.visible)
            compare(error.text, "E-posta veya şifre hatalı.")
            // The field still feeds the state after the reset.
            // Two quick clicks would count as a double click.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            focusField(codeField)
            typeText(window, "b")
            compare(panel.panelState.security.code, "b")
        }

        function test_passwordToggle() {
            const window = open(1180, 780, codeController)
            const panel = window.screen.loginPanel
            const field = findChild(panel, "passwordField")
            const toggle = findChild(panel, "passwordToggle")
            compare(field.echoMode, TextInput.Password)
            compare(toggle.tip, "Göster")
            mouseClick(toggle)
            compare(field.echoMode, TextInput.Normal)
            compare(toggle.tip, "Gizle")
        }

        function test_botChallenge_data() {
            return [
                { tag: "wide", width: 1180, height: 780, shot: "challenge_bot_wide" },
                { tag: "compact", width: 420, height: 820, shot: "challenge_bot_compact" },
            ]
        }

        function test_botChallenge(data) {
            const window = open(data.width, data.height, botController)
            const panel = window.screen.loginPanel
            const siteKey = findChild(panel, "siteKeyLine")
            verify(siteKey.visible)
            compare(siteKey.text, "Turnstile etkin. Site key: site-key-1")
            verify(findChild(panel, "botTokenField").visible)
            verify(!findChild(panel, "codeField").visible)
            verify(!findChild(panel, "codeLine").visible)
            panel.panelState.security.botToken = "bot-token-1"
            compare(findChild(panel, "botTokenField").text, "bot-token-1")
            shoot(window, data.shot)
        }

        // The challenge dialog of a recovery flow, for a code and for a bot check.
        function test_challengeDialog_data() {
            return [
                { tag: "code", bot: false, shot: "challenge_dialog_code" },
                { tag: "bot", bot: true, shot: "challenge_dialog_bot" },
            ]
        }

        function test_challengeDialog(data) {
            const window = open(1180, 780, data.bot ? botController : codeController)
            const panel = window.screen.loginPanel
            mouseClick(findChild(panel, "forgotButton"))
            const prompts = panel.panelState.prompts
            tryCompare(prompts.openDialogs, "length", 1)
            // Every snack the flow shows, in order: one that came and went is still seen.
            const snacks = []
            prompts.snackRequested.connect((message, isError) => snacks.push({ message: message, isError: isError }))
            const emailDialog = prompts.openDialogs[0]
            tryCompare(emailDialog, "opened", true)
            compare(emailDialog.title, "Şifre yenileme")
            // The dialog's field has the keyboard from the moment the dialog shows.
            const emailField = emailDialog.contentItem
            verify(emailField.activeFocus, "the e-mail field has the focus")
            typeText(window, "ada@velkari.test")
            compare(emailField.text, "ada@velkari.test")
            mouseClick(findChild(emailDialog.footer, "okButton"))
            tryVerify(() => prompts.openDialogs.length === 1 && prompts.openDialogs[0] !== emailDialog, 10000)
            const dialog = prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Güvenlik doğrulaması")
            const highlight = findChild(dialog.contentItem, "highlight")
            const field = findChild(dialog.contentItem, "field0")
            if (data.bot) {
                verify(!highlight.visible)
                compare(field.label, "Turnstile token")
            } else {
                verify(highlight.visible)
                verify(/^Kod: [A-Z0-9]{6}$/.test(highlight.text), highlight.text)
                compare(field.label, "Güvenlik kodu")
            }
            compare(findChild(dialog.footer, "okButton").text, "Devam")
            shoot(window, data.shot)
            if (data.bot) {
                // Cancelling ends the flow without a message.
                mouseClick(findChild(dialog.footer, "cancelButton"))
                tryCompare(findChild(panel, "forgotButton"), "busy", false)
                verify(!window.snackHost.showing)
            } else {
                // The shown code, typed back, gets the server's answer as an informational snack.
                verify(field.activeFocus, "the code field has the focus")
                const code = highlight.text.substring(5)
                typeText(window, code)
                compare(field.text, code)
                // Clicks at one spot within the double-click interval would make a double click.
                wait(Qt.styleHints.mouseDoubleClickInterval + 50)
                mouseClick(findChild(dialog.footer, "okButton"))
                tryCompare(prompts.openDialogs, "length", 0, 5000)
                tryCompare(findChild(panel, "forgotButton"), "busy", false, 20000)
                compare(JSON.stringify(snacks), JSON.stringify([{
                    message: "Bu adrese kayıtlı bir hesap varsa şifre yenileme e-postası gönderildi.",
                    isError: false }]))
            }
        }
    }
}
