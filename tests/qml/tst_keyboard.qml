import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The keys of the application window: F1 and Ctrl+/ open "Klavye
// kısayolları"; Escape closes the dialog on top, then the group sheet, then
// the page, but never the incoming-call dialog.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: appComponent
        VelkariApp { visible: true }
    }
    Component { id: replyComponent; PromptReply { } }
    Component { id: incomingComponent; IncomingCallDialog { callerName: "Burak" } }

    TestCase {
        name: "Keyboard"
        when: windowShown

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
        }

        function openApp() {
            const app = createTemporaryObject(appComponent, root, { width: 800, height: 700 })
            app.gate.signedIn = true
            tryCompare(app.gate, "screen", "home")
            app.requestActivate()
            tryCompare(app, "active", true)
            return app
        }

        function push(app, opener, target) {
            const page = opener(app.gate.currentScreen, target)
            verify(page)
            tryCompare(app.router, "depth", 2)
            tryCompare(app.router, "busy", false)
            return page
        }

        function test_helpOpens_data() {
            return [
                { tag: "F1", key: Qt.Key_F1, modifiers: Qt.NoModifier },
                { tag: "Ctrl+/", key: Qt.Key_Slash, modifiers: Qt.ControlModifier },
            ]
        }
        function test_helpOpens(data) {
            const app = openApp()
            compare(app.shortcutHelp, null) // made on the first request
            windowKeys.press(app, data.key, data.modifiers)
            const help = app.shortcutHelp
            verify(help)
            tryCompare(help, "opened", true)
            const actions = []
            for (const entry of help.entries)
                actions.push(entry.keys.join("+") + " " + entry.action)
            for (const wanted of ["Ctrl+K Sohbete git (kişi ya da grup adıyla)", "Ctrl+F Kullanıcı ara",
                                  "Alt+↑ / ↓ Önceki / sonraki sohbet", "Ctrl+Tab Sonraki sohbet (Shift ile önceki)",
                                  "PgUp / PgDn Mesajlarda yukarı / aşağı kaydır", "Esc Pencereyi kapat / geri dön / açık sohbeti kapat",
                                  "Ctrl+Shift+M Mikrofonu aç/kapat", "Ctrl+Enter Mesajı gönder",
                                  "F1 Klavye kısayolları", "Ctrl+/ Klavye kısayolları"])
                verify(actions.indexOf(wanted) >= 0, wanted)
            verify(findChild(help.contentItem, "shortcut_Ctrl+Shift+M").visible)
            if (data.tag === "F1") {
                waitForRendering(app.contentItem, 2000)
                grabImage(app.contentItem).save(screenshotDir + "/shortcut_help.png")
            }
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(help, "visible", false)
            compare(app.router.depth, 1)
            // The same dialog opens again.
            windowKeys.press(app, data.key, data.modifiers)
            tryCompare(help, "opened", true)
            compare(app.shortcutHelp, help)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(help, "visible", false)
        }

        function test_escapeClosesTheDialogThenThePage() {
            const app = openApp()
            push(app, Navigation.openDirect, { name: "Ada", velkariCode: "VK-1" })
            const reply = createTemporaryObject(replyComponent, root)
            app.prompts.confirmRequested(reply, "Mesaj silinsin mi?")
            tryCompare(app.prompts.openDialogs, "length", 1)
            tryCompare(app.prompts.openDialogs[0], "opened", true)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(reply, "done", true)
            compare(app.router.depth, 2)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(app.router, "depth", 1)
        }

        function test_escapeClosesTheSheetThenThePage() {
            const app = openApp()
            const page = push(app, Navigation.openGroup, { id: 1, name: "Proje ekibi" })
            page.sheet.open()
            verify(page.sheet.opened)
            windowKeys.press(app, Qt.Key_Escape)
            verify(!page.sheet.opened)
            compare(app.router.depth, 2)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(app.router, "depth", 1)
        }

        // Deliberately not closable by Escape: neither it nor the page under it goes.
        function test_escapeLeavesTheIncomingCallDialog() {
            const app = openApp()
            push(app, Navigation.openDirect, { name: "Ada", velkariCode: "VK-1" })
            const dialog = createTemporaryObject(incomingComponent, app.contentItem)
            dialog.open()
            tryCompare(dialog, "opened", true)
            windowKeys.press(app, Qt.Key_Escape)
            windowKeys.press(app, Qt.Key_F1)
            verify(dialog.opened)
            verify(!app.shortcutHelp || !app.shortcutHelp.visible)
            compare(app.router.depth, 2)
            dialog.close()
            tryCompare(dialog, "visible", false)
            windowKeys.press(app, Qt.Key_Escape)
            tryCompare(app.router, "depth", 1)
        }
    }
}
