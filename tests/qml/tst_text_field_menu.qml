import QtQuick
import QtQuick.Controls
import QtTest
import Velkari

// Every AppTextField carries the usual text menu in Turkish; a password
// field offers neither "Kes" nor "Kopyala", so its text never reaches the
// clipboard from there.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: windowComponent
        ApplicationWindow {
            property alias plain: plain
            property alias secret: secret
            width: 480
            height: 300
            visible: true
            color: Theme.background
            font.family: Theme.fontFamily
            Column {
                anchors.centerIn: parent
                spacing: 12
                AppTextField { id: plain; width: 300; label: "Ad" }
                AppTextField { id: secret; width: 300; label: "Şifre"; echoMode: TextInput.Password }
            }
        }
    }

    TestCase {
        name: "TextFieldMenu"
        when: windowShown

        function open() {
            const window = createTemporaryObject(windowComponent, root)
            window.requestActivate()
            tryCompare(window, "active", true)
            return window
        }

        function enabledEntries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).enabled)
                    out.push(menu.itemAt(i).text)
            return out
        }

        function test_entriesFollowTheField_data() {
            return [
                { tag: "plain, selection", field: "plain", select: true,
                  entries: ["Geri al", "Kes", "Kopyala", "Tümünü seç"] },
                { tag: "plain, no selection", field: "plain", select: false, entries: ["Geri al", "Tümünü seç"] },
                { tag: "password, selection", field: "secret", select: true, entries: ["Geri al", "Tümünü seç"] },
            ]
        }
        function test_entriesFollowTheField(data) {
            const window = open()
            const field = window[data.field]
            mouseClick(field)
            tryVerify(() => field.activeFocus)
            windowKeys.type(window, "gizli123")
            tryCompare(field, "text", "gizli123")
            if (data.select)
                field.select(0, 5)
            windowKeys.press(window, Qt.Key_Menu)
            const menu = field.contextMenu.menu
            tryVerify(() => menu && menu.opened)
            compare(enabledEntries(menu), data.entries)
            if (data.tag === "password, selection")
                grabImage(window.contentItem).save(screenshotDir + "/text_field_menu_password.png")
            windowKeys.press(window, Qt.Key_Escape)
            tryVerify(() => !menu.visible && field.activeFocus)
            compare(field.selectionStart, data.select ? 0 : field.cursorPosition)
        }
    }
}
