import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The dialogs behind Prompts: each request is answered exactly once, by the
// button pressed, or as dismissed when the dialog goes away otherwise.
Item {
    id: root
    width: 800
    height: 600

    Component { id: replyComponent; PromptReply { } }
    Component { id: hostComponent; Item { anchors.fill: parent; property alias prompts: prompts; PromptsHost { id: prompts; host: parent } } }

    TestCase {
        name: "Prompts"
        when: windowShown

        function openConfirm(host) {
            const reply = createTemporaryObject(replyComponent, root)
            host.prompts.confirmRequested(reply, "Silinsin mi?")
            compare(host.prompts.openDialogs.length, 1)
            const dialog = host.prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            return [reply, dialog]
        }

        function test_confirm_data() {
            return [
                { tag: "Onayla", button: "confirmButton", accepted: true, value: true },
                { tag: "Vazgeç", button: "cancelButton", accepted: true, value: false },
                { tag: "tap outside", button: "", accepted: false },
                { tag: "Escape", button: "escape", accepted: false },
            ]
        }

        function test_confirm(data) {
            const host = createTemporaryObject(hostComponent, root)
            const [reply, dialog] = openConfirm(host)
            compare(dialog.title, "Onay")
            if (data.button === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.button === "")
                mouseClick(root, 5, 5)
            else
                mouseClick(findChild(dialog.footer, data.button))
            tryCompare(reply, "done", true)
            compare(reply.accepted, data.accepted)
            if (data.accepted)
                compare(reply.value, data.value)
            tryCompare(host.prompts.openDialogs, "length", 0)
        }

        function test_textDialog() {
            const host = createTemporaryObject(hostComponent, root)
            const reply = createTemporaryObject(replyComponent, root)
            host.prompts.textRequested(reply, "E-posta", "Doğrulama maili gönder")
            const dialog = host.prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Doğrulama maili gönder")
            const field = findChild(dialog.contentItem.parent, "textField") || dialog.contentItem
            tryVerify(() => field.activeFocus, 1000, "the field is focused at once")
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Space)
            mouseClick(findChild(dialog.footer, "okButton"))
            tryCompare(reply, "done", true)
            verify(reply.accepted)
            compare(reply.value, "a ")
        }

        function test_hostGoneDismisses() {
            const host = createTemporaryObject(hostComponent, root)
            const [reply, dialog] = openConfirm(host)
            host.destroy()
            tryCompare(reply, "done", true)
            verify(!reply.accepted)
        }
    }
}
