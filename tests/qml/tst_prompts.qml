import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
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
    Component {
        id: hostComponent
        Item {
            anchors.fill: parent
            property alias prompts: prompts
            // A form field behind the dialogs.
            property alias behind: behind
            AppTextField { id: behind; y: 400; width: 200 }
            PromptsHost { id: prompts; host: parent }
        }
    }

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
            if (data.button === "escape") {
                tryVerify(() => dialog.activeFocus, 5000, "the dialog has the keyboard")
                keyClick(Qt.Key_Escape)
            }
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

        // Keys typed as a dialog appears reach its first field, not the form
        // behind it nor a dialog that is still closing; the field keeps the
        // focus once the other dialog has gone.
        function test_keysReachTheNewDialogAtOnce_data() {
            return [
                { tag: "text dialog", form: false, afterAnother: false },
                { tag: "form dialog", form: true, afterAnother: false },
                { tag: "form dialog while another closes", form: true, afterAnother: true },
            ]
        }

        function test_keysReachTheNewDialogAtOnce(data) {
            const host = createTemporaryObject(hostComponent, root)
            host.behind.forceActiveFocus()
            tryVerify(() => host.behind.activeFocus, 5000, "the window has the keyboard")
            let first = null
            // The closing dialog may be gone before the checks (a busy machine): count its keys as they come.
            let keysToFirst = 0
            if (data.afterAnother) {
                host.prompts.textRequested(createTemporaryObject(replyComponent, root), "E-posta", "Şifre yenileme")
                first = host.prompts.openDialogs[0]
                tryCompare(first, "opened", true)
                first.contentItem.textChanged.connect(() => keysToFirst += 1)
                mouseClick(findChild(first.footer, "okButton"))
                compare(host.prompts.openDialogs.length, 0)
            }
            const reply = createTemporaryObject(replyComponent, root)
            if (data.form)
                host.prompts.formRequested(reply, "Güvenlik doğrulaması", "Kod: AB12CD",
                                           [{ label: "Güvenlik kodu", hidden: false }, { label: "Not", hidden: false }],
                                           "Devam")
            else
                host.prompts.textRequested(reply, "E-posta", "Doğrulama maili gönder")
            const dialog = host.prompts.openDialogs[0]
            const field = data.form ? findChild(dialog.contentItem, "field0") : dialog.contentItem
            // No event has run since open(): the opening animation has not even started.
            verify(!dialog.opened)
            verify(field.activeFocus, "the field has the keyboard as the dialog shows")
            keyClick(Qt.Key_A)
            compare(field.text, "a")
            compare(host.behind.text, "")
            compare(keysToFirst, 0)
            tryCompare(dialog, "opened", true)
            // A closing dialog hands the focus on as it ends; it must not take it from this one.
            tryVerify(() => !first || !first.visible, 5000)
            verify(field.activeFocus, "the field keeps the keyboard")
            keyClick(Qt.Key_B)
            compare(field.text, "ab")
            compare(host.behind.text, "")
            compare(keysToFirst, 0)
            mouseClick(findChild(dialog.footer, "okButton"))
            tryCompare(reply, "done", true)
            compare(JSON.stringify(reply.value), JSON.stringify(data.form ? ["ab", ""] : "ab"))
        }

        // The system's file dialog, for opening and for saving: the choice
        // answers the request, a cancel dismisses it.
        function test_filePicker_data() {
            return [
                { tag: "open, chosen", saving: false, accept: true },
                { tag: "open, cancelled", saving: false, accept: false },
                { tag: "save, chosen", saving: true, accept: true },
                { tag: "save, cancelled", saving: true, accept: false },
            ]
        }
        function test_filePicker(data) {
            const host = createTemporaryObject(hostComponent, root)
            const reply = createTemporaryObject(replyComponent, root)
            // An existing file: Qt's own dialog refuses to preselect one that does not exist.
            const file = String(Qt.resolvedUrl("tst_prompts.qml"))
            if (data.saving)
                host.prompts.saveFileRequested(reply, file)
            else
                host.prompts.openFileRequested(reply, Prompts.Any)
            compare(host.prompts.openDialogs.length, 1)
            const dialog = host.prompts.openDialogs[0]
            compare(dialog.fileMode, data.saving ? FileDialog.SaveFile : FileDialog.OpenFile)
            if (data.saving)
                compare(String(dialog.selectedFile), file)
            dialog.selectedFile = file
            if (data.accept)
                dialog.accepted()
            else
                dialog.rejected()
            tryCompare(reply, "done", true)
            compare(reply.accepted, data.accept)
            if (data.accept)
                compare(String(reply.value), file)
            tryCompare(host.prompts.openDialogs, "length", 0)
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
