import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The profile page in a window: the identity card with the photo, the field
// and buttons, the password dialog as the user sees it, and the empty page
// without a signed-in user.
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
            ProfilePage { id: page; anchors.fill: parent }
            SnackHost { id: snack; parent: window.Overlay.overlay }
        }
    }

    TestCase {
        name: "ProfilePage"
        when: windowShown

        function open(controller) {
            const window = createTemporaryObject(windowComponent, root,
                                                 { width: 1000, height: 760, controller: controller })
            window.requestActivate()
            tryCompare(window, "active", true)
            return window
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            wait(300)
            grabImage(window.contentItem).save(screenshotDir + "/" + name + ".png")
        }

        function test_identityAndAccount() {
            const window = open(ayseController)
            const page = window.page
            compare(findChild(page, "profileName").text, "Ayşe")
            compare(findChild(page, "profileCode").text, ayseController.user.velkariCode)
            const email = findChild(page, "profileEmail")
            verify(email.visible)
            compare(email.text, "ayse@velkari.test")
            compare(findChild(page, "nicknameField").text, "Ayşe")
            // The demo photo, fetched from the server with the session's token.
            const avatar = findChild(page, "profileAvatar")
            compare(avatar.radius, 34)
            tryCompare(avatar, "photoStatus", RoundedImage.Ready, 10000)
            verify(!avatar.showsFallback)
            const labels = ["Nick name kaydet", "Profil fotoğrafı değiştir", "Zil sesi yükle", "Şifre değiştir",
                            "Çıkış yap"]
            const names = ["saveNicknameButton", "photoButton", "ringtoneButton", "passwordButton", "logoutButton"]
            for (let i = 0; i < names.length; ++i) {
                const button = findChild(page, names[i])
                compare(button.text, labels[i])
                verify(button.enabled)
            }
            shoot(window, "profile_page")
        }

        // "Klavye kısayolları" at the foot of the page opens the help dialog.
        function test_shortcutHelpButton() {
            const window = open(ayseController)
            const button = findChild(window.page, "shortcutHelpButton")
            compare(button.text, "Klavye kısayolları")
            const scroller = findChild(window.page, "profileList")
            scroller.contentItem.contentY = scroller.contentItem.contentHeight - scroller.height
            waitForRendering(window.contentItem, 2000)
            shoot(window, "profile_shortcut_button")
            mouseClick(button)
            const dialog = findChild(window.page, "shortcutHelpDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Klavye kısayolları")
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function test_typingKeepsTheText() {
            const window = open(ayseController)
            const field = findChild(window.page, "nicknameField")
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            field.cursorPosition = field.text.length
            windowKeys.type(window, "z")
            compare(window.page.pageState.nickname, "Ayşez")
            compare(field.text, "Ayşez")
        }

        function test_passwordDialogCancelled() {
            const window = open(ayseController)
            const page = window.page
            const prompts = page.pageState.prompts
            const button = findChild(page, "passwordButton")
            mouseClick(button)
            tryCompare(prompts.openDialogs, "length", 1)
            const dialog = prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Şifre değiştir")
            compare(findChild(dialog.footer, "okButton").text, "Kaydet")
            for (let i = 0; i < 3; ++i)
                compare(findChild(dialog.contentItem, "field" + i).echoMode, TextInput.Password)
            tryCompare(findChild(dialog.contentItem, "field0"), "activeFocus", true)
            windowKeys.type(window, "abc")
            compare(findChild(dialog.contentItem, "field0").text, "abc")
            shoot(window, "profile_password_dialog")
            mouseClick(findChild(dialog.footer, "cancelButton"))
            tryVerify(() => prompts.openDialogs.length === 0)
            tryCompare(button, "busy", false)
            verify(!window.snackHost.showing)
        }

        // The desktop switches start off and set the preferences the desktop
        // integration follows.
        function test_desktopSwitches() {
            const window = open(ayseController)
            const preferences = ayseController.preferences
            const list = findChild(window.page, "profileList")
            list.ScrollBar.vertical.position = 1.0 - list.ScrollBar.vertical.size
            const names = ["desktopNotificationsSwitch", "closeToTraySwitch"]
            const properties = ["desktopNotifications", "closeToTray"]
            for (let i = 0; i < names.length; ++i) {
                const toggle = findChild(window.page, names[i])
                verify(!toggle.checked)
                verify(!preferences[properties[i]])
                // Scrolled into the window before it is clicked.
                tryVerify(() => {
                    const centre = toggle.mapToItem(window.contentItem, toggle.width / 2, toggle.height / 2)
                    return centre.y > 0 && centre.y < window.contentItem.height
                })
                mouseClick(toggle)
                tryCompare(preferences, properties[i], true)
                verify(toggle.checked)
            }
            shoot(window, "profile_settings_desktop_on")
            for (let i = 0; i < names.length; ++i) {
                mouseClick(findChild(window.page, names[i]))
                tryCompare(preferences, properties[i], false)
            }
        }

        function settingsOnScreen(window) {
            const list = findChild(window.page, "profileList").contentItem
            list.contentY = Math.max(0, list.contentHeight - list.height)
        }

        function test_voiceSettings() {
            const window = open(ayseController)
            const preferences = ayseController.preferences
            const section = findChild(window.page, "settingsSection")
            tryCompare(section.voice, "listing", false, 10000)
            settingsOnScreen(window)

            // The default device first, then the test's own devices.
            const devices = { inputDeviceBox: "Test Mikrofonu", outputDeviceBox: "Test Hoparlörü" }
            for (const name in devices) {
                const box = findChild(section, name)
                compare(box.count, 2)
                compare(box.textAt(0), "Sistem varsayılanı")
                compare(box.textAt(1), devices[name])
                compare(box.currentIndex, 0)
                compare(box.displayText, "Sistem varsayılanı")
            }
            const processing = findChild(section, "voiceProcessingSwitch")
            compare(processing.checked, true)
            compare(processing.enabled, section.voice.voiceProcessingAvailable)
            compare(findChild(section, "voiceProcessingNote").visible, !section.voice.voiceProcessingAvailable)
            const pushToTalk = findChild(section, "pushToTalkSwitch")
            compare(pushToTalk.checked, false)
            const keyButton = findChild(section, "pushToTalkKeyButton")
            compare(keyButton.text, "Tuş: F8")
            shoot(window, "profile_voice_settings")

            // The key button takes the next key; Escape keeps the old one.
            mouseClick(keyButton)
            tryCompare(keyButton, "activeFocus", true)
            compare(keyButton.text, "Bir tuşa bas…")
            windowKeys.click(window, Qt.Key_F9)
            compare(preferences.pushToTalkKey, Qt.Key_F9)
            compare(keyButton.text, "Tuş: F9")
            mouseClick(keyButton)
            tryCompare(keyButton, "recording", true)
            verify(keyButton.activeFocus)
            windowKeys.escape(window)
            compare(preferences.pushToTalkKey, Qt.Key_F9)
            compare(keyButton.text, "Tuş: F9")

            // A device is remembered by its stable identifier.
            const input = findChild(section, "inputDeviceBox")
            mouseClick(input)
            tryCompare(input.popup, "opened", true)
            shoot(window, "profile_voice_devices_open")
            const device = input.popup.contentItem.itemAtIndex(1)
            verify(device)
            mouseClick(device)
            tryCompare(input.popup, "visible", false)
            compare(preferences.inputDevice, "velkari-test/test-microphone")
            compare(input.displayText, "Test Mikrofonu")

            // A remembered microphone that is not plugged in stays shown and choosable.
            preferences.inputDevice = "pulse/velkari-unplugged-microphone"
            tryCompare(input, "displayText", "Bağlı olmayan aygıt")
            mouseClick(input)
            tryCompare(input.popup, "opened", true)
            const first = input.popup.contentItem.itemAtIndex(0)
            verify(first)
            mouseClick(first)
            tryCompare(input.popup, "visible", false)
            compare(preferences.inputDevice, "")
            compare(input.displayText, "Sistem varsayılanı")
            compare(input.count, 2)

            preferences.pushToTalkKey = Qt.Key_F8
        }

        function test_noSignedInUser() {
            const window = open(null)
            verify(!findChild(window.page, "profileList").visible)
            verify(!window.page.header.visible)
        }
    }
}
