import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The composer on real pages against the development server: Enter, Shift+Enter
// and Ctrl+Enter with "Enter ile gönder" off (the default) and on, Ctrl+V with a
// picture and with text, files dragged in from outside onto the direct and the
// group page, and an upload slowed at the proxy showing its progress and
// cancelled; screenshots.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: windowComponent
        ApplicationWindow {
            id: window
            property QtObject controller: chatController
            property alias snackHost: snack
            width: 1000
            height: 760
            visible: true
            color: Theme.background
            font.family: Theme.fontFamily
            function pushPage(component, properties) { return router.push(component, properties || {}) }
            function popPage() { if (router.depth > 1) router.pop() }
            StackView {
                id: router
                anchors.fill: parent
                initialItem: Item { }
            }
            SnackHost { id: snack; parent: window.Overlay.overlay }
        }
    }

    TestCase {
        name: "Composer"
        when: windowShown

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
        }

        // Each test starts with the preference at whatever the last one left: put it back.
        function cleanup() {
            // Each case starts with an empty composer: turning the kept drafts off and on forgets them.
            chatController.preferences.keepDrafts = false
            chatController.preferences.keepDrafts = true
            chatController.preferences.enterToSend = false
            composerHelper.releaseUploads()
        }

        function openDirect() {
            const window = createTemporaryObject(windowComponent, root)
            window.requestActivate()
            tryCompare(window, "active", true)
            const page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            return { window: window, page: page }
        }

        function loaded(page) {
            tryVerify(() => page.chatState.hasThread && !page.chatState.loading, 15000)
            tryVerify(() => !page.StackView.view || !page.StackView.view.busy, 5000)
        }

        function focusedField(page) {
            const field = findChild(page, "messageField")
            mouseClick(field)
            tryVerify(() => field.activeFocus, 3000)
            return field
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 3000)
            grabImage(window.contentItem).save(screenshotDir + "/" + name + ".png")
        }

        function centreOf(item) {
            return item.mapToItem(null, item.width / 2, item.height / 2)
        }

        // A drag from another application carrying `urls`, dropped in the middle of `page`.
        function dropOn(window, page, urls) {
            const at = centreOf(page.messageList)
            verify(composerHelper.dragOver(window, urls, at.x, at.y))
            composerHelper.drop(window, at.x, at.y)
        }

        function test_enterInsertsALineBreakByDefault() {
            const opened = openDirect()
            verify(!chatController.preferences.enterToSend)
            const field = focusedField(opened.page)
            field.insert(0, "ilk satır")
            field.cursorPosition = field.length
            keyClick(Qt.Key_Return)
            verify(!opened.page.chatState.sending)
            compare(field.text, "ilk satır\n")
            compare(opened.page.composer.composerState.text, "ilk satır\n")
        }

        function test_keys_data() {
            return [
                { tag: "Enter, setting on", enterToSend: true, key: Qt.Key_Return, modifiers: Qt.NoModifier, sends: true },
                { tag: "keypad Enter, setting on", enterToSend: true, key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, sends: true },
                { tag: "Shift+Enter, setting on", enterToSend: true, key: Qt.Key_Return, modifiers: Qt.ShiftModifier, sends: false },
                { tag: "Shift+Enter, setting off", enterToSend: false, key: Qt.Key_Return, modifiers: Qt.ShiftModifier, sends: false },
                { tag: "Ctrl+Enter, setting off", enterToSend: false, key: Qt.Key_Return, modifiers: Qt.ControlModifier, sends: true },
                { tag: "Ctrl+Enter, setting on", enterToSend: true, key: Qt.Key_Return, modifiers: Qt.ControlModifier, sends: true },
            ]
        }
        function test_keys(data) {
            const opened = openDirect()
            const page = opened.page
            chatController.preferences.enterToSend = data.enterToSend
            const field = focusedField(page)
            const typed = "tuşla " + data.tag
            field.insert(0, typed)
            field.cursorPosition = field.length
            const before = page.chatState.messages.count
            keyClick(data.key, data.modifiers)
            if (data.sends) {
                verify(page.chatState.sending)
                tryCompare(page.chatState.messages, "count", before + 1, 10000)
                tryCompare(field, "text", "", 5000)
            } else {
                verify(!page.chatState.sending)
                compare(field.text, typed + "\n")
            }
        }

        function test_pasteTakesAPictureAndLeavesTextToTheField() {
            const opened = openDirect()
            const composerState = opened.page.composer.composerState
            const field = focusedField(opened.page)
            composerHelper.putImageOnClipboard(160, 90)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(composerState.pickedFileName, "yapistirilan-resim.png")
            compare(field.text, "")
            verify(findChild(opened.page, "pickedStrip").visible)
            shoot(opened.window, "composer_pasted_picture")

            composerHelper.putTextOnClipboard("kopyalanan metin")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, "kopyalanan metin")
            compare(composerState.pickedFileName, "yapistirilan-resim.png")
        }

        // The field's menu by right click and by Shift+F10: each entry acts
        // on the field as its key does, "Yapıştır" takes a picture as Ctrl+V does.
        function test_textMenu() {
            const opened = openDirect()
            const composerState = opened.page.composer.composerState
            const field = focusedField(opened.page)
            const holder = findChild(opened.page, "fieldMenu")
            field.insert(0, "merhaba dünya")
            field.select(8, 13)
            const choose = (name, viaKeyboard) => {
                if (viaKeyboard)
                    windowKeys.press(opened.window, Qt.Key_F10, Qt.ShiftModifier)
                else
                    mouseClick(field, 10, field.height / 2, Qt.RightButton)
                tryVerify(() => holder.menu && holder.menu.opened)
                const item = findChild(holder.menu.contentItem, name)
                verify(item.enabled, name + " is enabled")
                mouseClick(item)
                tryVerify(() => !holder.menu.visible && field.activeFocus)
            }
            mouseClick(field, 10, field.height / 2, Qt.RightButton)
            tryVerify(() => holder.menu && holder.menu.opened)
            const labels = ["undoItem", "cutItem", "copyItem", "pasteItem", "selectAllItem"]
                .map(name => findChild(holder.menu.contentItem, name).text)
            compare(labels, ["Geri al", "Kes", "Kopyala", "Yapıştır", "Tümünü seç"])
            shoot(opened.window, "composer_text_menu")
            windowKeys.press(opened.window, Qt.Key_Escape)
            tryVerify(() => !holder.menu.visible && field.activeFocus)
            // Closing it gave the selection back.
            compare(field.selectedText, "dünya")

            choose("copyItem", false)
            compare(composerHelper.clipboardText, "dünya")
            choose("cutItem", true)
            compare(field.text, "merhaba ")
            compare(composerState.text, "merhaba ")
            choose("undoItem", false)
            compare(field.text, "merhaba dünya")
            choose("selectAllItem", true)
            compare(field.selectedText, "merhaba dünya")
            field.cursorPosition = field.length
            choose("pasteItem", false)
            compare(field.text, "merhaba dünyadünya")

            // A picture on the clipboard: "Yapıştır" picks it, the text stays.
            composerHelper.putImageOnClipboard(160, 90)
            choose("pasteItem", false)
            compare(composerState.pickedFileName, "yapistirilan-resim.png")
            compare(field.text, "merhaba dünyadünya")
        }

        function test_dropOnTheDirectPage() {
            const opened = openDirect()
            const page = opened.page
            const composerState = page.composer.composerState
            const highlight = findChild(page, "dropHighlight")
            const at = centreOf(page.messageList)
            verify(!highlight.visible)
            verify(composerHelper.dragOver(opened.window, [composerHelper.fileUrl("rapor.pdf")], at.x, at.y))
            verify(highlight.visible)
            shoot(opened.window, "chat_drop_highlight")
            composerHelper.drop(opened.window, at.x, at.y)
            verify(!highlight.visible)
            compare(composerState.pickedFileName, "rapor.pdf")

            // Several: the first is taken and the user is told.
            dropOn(opened.window, page, [composerHelper.fileUrl("sunum.pdf"), composerHelper.fileUrl("rapor.pdf")])
            compare(composerState.pickedFileName, "sunum.pdf")
            tryCompare(opened.window.snackHost, "message", "Bir mesaja tek dosya eklenebilir: \"sunum.pdf\" eklendi.")
            verify(!opened.window.snackHost.isError)
            opened.window.snackHost.dismiss()

            // A folder is refused and the file picked before stays.
            dropOn(opened.window, page, [composerHelper.fileUrl("klasor")])
            tryCompare(opened.window.snackHost, "message", "Klasör eklenemez. Bir dosya bırak.")
            verify(opened.window.snackHost.isError)
            compare(composerState.pickedFileName, "sunum.pdf")

            // A drag that leaves takes its highlight with it.
            verify(composerHelper.dragOver(opened.window, [composerHelper.fileUrl("rapor.pdf")], at.x, at.y))
            verify(highlight.visible)
            composerHelper.dragLeave(opened.window)
            verify(!highlight.visible)
        }

        function test_dropOnTheGroupPage() {
            const window = createTemporaryObject(windowComponent, root)
            window.requestActivate()
            tryCompare(window, "active", true)
            const page = Navigation.openGroup(window.contentItem, ownGroup)
            loaded(page)
            dropOn(window, page, [composerHelper.fileUrl("rapor.pdf")])
            compare(page.composer.composerState.pickedFileName, "rapor.pdf")
            dropOn(window, page, ["https://example.com/rapor.pdf"])
            tryCompare(window.snackHost, "message", "Yalnızca bu bilgisayardaki dosyalar eklenebilir.")
            compare(page.composer.composerState.pickedFileName, "rapor.pdf")
        }

        function test_uploadShowsProgressAndCancelKeepsEverything() {
            const opened = openDirect()
            const page = opened.page
            const composerState = page.composer.composerState
            const before = page.chatState.messages.count
            dropOn(opened.window, page, [composerHelper.fileUrl("buyuk-arsiv.zip")])
            compare(composerState.pickedFileName, "buyuk-arsiv.zip")
            const field = focusedField(page)
            field.insert(0, "Arşiv ekte")
            composerHelper.slowUploads(8 * 1024)
            mouseClick(findChild(page, "sendButton"))
            tryVerify(() => composerState.uploadPercent >= 4, 20000)
            const cancel = findChild(page, "cancelUpload")
            verify(cancel.visible && cancel.enabled)
            verify(findChild(page, "uploadBar").visible)
            verify(!findChild(page, "removePicked").visible)
            compare(findChild(page, "uploadPercent").text, "%" + composerState.uploadPercent)
            // Nothing is taken while the message is on its way.
            verify(!composerHelper.dragOver(opened.window, [composerHelper.fileUrl("rapor.pdf")],
                                            centreOf(page.messageList).x, centreOf(page.messageList).y))
            composerHelper.dragLeave(opened.window)
            shoot(opened.window, "composer_upload_progress")

            mouseClick(cancel)
            tryCompare(composerState, "uploading", false)
            tryCompare(opened.window.snackHost, "message", "Gönderim iptal edildi.")
            verify(!opened.window.snackHost.isError)
            compare(field.text, "Arşiv ekte")
            compare(composerState.pickedFileName, "buyuk-arsiv.zip")
            verify(findChild(page, "removePicked").visible)
            verify(!findChild(page, "uploadBar").visible)
            compare(page.chatState.messages.count, before)
            verify(chatController.signedIn)
        }
    }
}
