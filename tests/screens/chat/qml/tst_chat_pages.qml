import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The direct and group pages in a window like the application's, against the
// development server: pictures and files, the call button, sending through
// the composer, the information sheet as owner and as member; screenshots.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: windowComponent
        ApplicationWindow {
            id: window
            property QtObject controller: chatController
            property alias router: router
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
        name: "ChatPages"
        when: windowShown

        function initTestCase() {
            compare(Qt.platform.pluginName, "xcb")
        }

        function open() {
            const window = createTemporaryObject(windowComponent, root)
            window.requestActivate()
            tryCompare(window, "active", true)
            return window
        }

        function loaded(page) {
            tryVerify(() => page.chatState.hasThread && !page.chatState.loading, 15000)
            tryVerify(() => !page.StackView.view || !page.StackView.view.busy, 5000)
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 3000)
            wait(300)
            const image = grabImage(window.contentItem)
            image.save(screenshotDir + "/" + name + ".png")
            return image
        }

        function pictures(item, status) {
            let found = 0
            const walk = node => {
                if (node.objectName === "picturePreview" && node.visible && node.status === status)
                    ++found
                const children = node.children || []
                for (let i = 0; i < children.length; ++i)
                    walk(children[i])
            }
            walk(item)
            return found
        }

        function test_directChatWithPicturesAndFiles() {
            const window = open()
            const page = Navigation.openDirect(window.contentItem, bora)
            verify(page)
            loaded(page)
            compare(findChild(page, "titleLabel").text, "Bora")
            verify(page.chatState.messages.count >= 5)
            page.messageList.view.positionViewAtBeginning()
            tryVerify(() => pictures(page.messageList.view, NetworkPicture.Ready) >= 1, 15000)
            page.messageList.view.positionViewAtEnd()
            tryVerify(() => pictures(page.messageList.view, NetworkPicture.Ready) >= 1, 15000)
            // The file message shows its button with the file's name: each row in turn is
            // brought into view (only rows on screen have a delegate) and its button read.
            const view = page.messageList.view
            const fileLabels = []
            for (let i = 0; i < page.chatState.messages.count; ++i) {
                view.positionViewAtIndex(i, ListView.Contain)
                const row = view.itemAtIndex(i)
                verify(row, "row " + i + " has a delegate once in view")
                const button = findChild(row, "fileButton")
                if (button && button.visible)
                    fileLabels.push(button.label)
            }
            compare(fileLabels, ["toplanti-notlari.pdf"])
            page.messageList.view.positionViewAtBeginning()
            wait(200)
            shoot(window, "chat_direct_top")
            page.messageList.view.positionViewAtEnd()
            wait(200)
            const image = shoot(window, "chat_direct")
            // Own bubbles are orange, others' are not: read the colour inside the
            // bubble, beside its text, of the last own and the last other message.
            const bubbleColour = own => {
                for (let i = page.chatState.messages.count - 1; i >= 0; --i) {
                    const row = view.itemAtIndex(i)
                    if (!row || row.own !== own)
                        continue
                    const bubble = findChild(row, "bubble")
                    const inView = bubble.mapToItem(view, 4, bubble.height / 2)
                    if (inView.y < 0 || inView.y >= view.height)
                        continue
                    const point = bubble.mapToItem(window.contentItem, 4, bubble.height / 2)
                    return image.pixel(Math.round(point.x), Math.round(point.y))
                }
                return undefined
            }
            const ownColour = bubbleColour(true)
            verify(ownColour !== undefined, "an own message is on screen")
            verify(Qt.colorEqual(ownColour, Theme.accent), "own bubble is " + ownColour + ", not the accent")
            const otherColour = bubbleColour(false)
            verify(otherColour !== undefined, "Bora's message is on screen")
            verify(!Qt.colorEqual(otherColour, Theme.accent), "Bora's bubble is not in the accent")

            // No call yet: "Sesli ara" is ready (the call itself is tested with the call views).
            const call = findChild(page, "callButton")
            compare(call.tooltip, "Sesli ara")
            verify(call.pressable)
            verify(!page.callBar.visible)
            const menuButton = findChild(page, "menuButton")
            verify(menuButton.enabled)
        }

        function test_composerSendsAndClears() {
            const window = open()
            const page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            const before = page.chatState.messages.count
            const field = findChild(page, "messageField")
            mouseClick(field)
            tryVerify(() => field.activeFocus, 3000)
            field.insert(0, "Pencereden selam")
            compare(page.composer.composerState.text, "Pencereden selam")
            mouseClick(findChild(page, "sendButton"))
            tryCompare(page.chatState.messages, "count", before + 1, 10000)
            tryCompare(field, "text", "", 5000)
            const view = page.messageList.view
            tryVerify(() => view.contentY + view.height >= view.originY + view.contentHeight - 4, 5000)
        }

        // The row of the message whose text is `text` (its delegate in view).
        function rowWithText(page, text) {
            const model = page.chatState.messages
            const view = page.messageList.view
            for (let i = 0; i < model.count; ++i) {
                view.positionViewAtIndex(i, ListView.Contain)
                const row = view.itemAtIndex(i)
                if (row && row.content === text)
                    return row
            }
            return null
        }
        function entries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).visible)
                    out.push(menu.itemAt(i).text)
            return out
        }

        // The menu on Ada's own picture message; "Sil" asks as the long press does.
        function test_messageMenuOnOwnAttachment() {
            const window = open()
            const page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            tryVerify(() => !page.messageList.scrolling)
            const row = rowWithText(page, "Buluşma yeri burası")
            verify(row && row.own && row.hasAttachment)
            tryVerify(() => pictures(row, NetworkPicture.Ready) === 1, 15000)
            mouseClick(row.bubble, 30, 14, Qt.RightButton)
            const menu = page.messageList.menu
            tryVerify(() => menu && menu.opened)
            compare(entries(menu), ["Kopyala", "Kaydet", "Sil"])
            shoot(window, "chat_message_menu_own_attachment")
            windowKeys.press(window, Qt.Key_Escape)
            tryVerify(() => !menu.visible)
            compare(window.router.depth, 2)

            // Bora's message has no "Sil".
            const theirs = rowWithText(page, "Sahil")
            mouseClick(theirs.bubble, 30, 14, Qt.RightButton)
            tryVerify(() => menu.opened)
            compare(entries(menu), ["Kopyala", "Kaydet"])
            windowKeys.press(window, Qt.Key_Escape)
            tryVerify(() => !menu.visible)

            // "Sil" on an own message: the same question; "Vazgeç" keeps it.
            const count = page.chatState.messages.count
            const mine = rowWithText(page, "Teşekkürler, hemen bakıyorum.")
            mouseClick(mine.bubble, 30, 14, Qt.RightButton)
            tryVerify(() => menu.opened)
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).text === "Sil")
                    mouseClick(menu.itemAt(i))
            const prompts = page.chatState.prompts
            tryVerify(() => prompts.openDialogs.length === 1)
            const dialog = prompts.openDialogs[0]
            tryCompare(dialog, "opened", true)
            compare(dialog.message, "Mesaj silinsin mi?")
            mouseClick(findChild(dialog.footer, "cancelButton"))
            tryVerify(() => prompts.openDialogs.length === 0)
            compare(page.chatState.messages.count, count)
        }

        // Bora's picture (640 x 420) opened from its preview: fitted, zoomed
        // by keys and wheel, panned, saved under its own name, closed with
        // Escape and by a click beside it.
        function test_pictureViewer() {
            const window = open()
            const page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            tryVerify(() => !page.messageList.scrolling)
            const row = rowWithText(page, "Sahil")
            const preview = findChild(row, "picturePreview")
            tryCompare(preview, "status", NetworkPicture.Ready, 15000)
            mouseClick(preview)
            const viewer = page.messageList.viewer
            tryVerify(() => viewer && viewer.opened)
            const picture = viewer.picture
            tryCompare(picture, "status", NetworkPicture.Ready, 15000)
            compare(findChild(viewer.contentItem, "viewerTitle").text, "sahil.png")
            // Fitted: as large as the room allows, in its proportions.
            const flick = viewer.flick
            verify(picture.width <= flick.width + 0.5 && picture.height <= flick.height + 0.5)
            verify(Math.abs(picture.width - flick.width) < 1 || Math.abs(picture.height - flick.height) < 1)
            verify(Math.abs(picture.width / picture.height - 640 / 420) < 0.01)
            shoot(window, "chat_picture_viewer")

            const fitted = picture.width
            tryVerify(() => viewer.contentItem.activeFocus)
            windowKeys.press(window, Qt.Key_Equal, Qt.ControlModifier)
            tryCompare(viewer, "zoom", 1.25)
            compare(picture.width, fitted * 1.25)
            mouseWheel(flick, flick.width / 2, flick.height / 2, 0, 120)
            tryVerify(() => viewer.zoom > 1.5)
            windowKeys.press(window, Qt.Key_Minus, Qt.ControlModifier)
            tryVerify(() => viewer.zoom < 1.5 && viewer.zoom > 1)
            windowKeys.press(window, Qt.Key_Plus, Qt.ControlModifier | Qt.ShiftModifier)
            windowKeys.press(window, Qt.Key_Plus, Qt.ControlModifier | Qt.ShiftModifier)
            tryVerify(() => viewer.zoom > 1.9)
            // Zoomed past the fitted size, it asks for more pixels, and pans by drag.
            tryCompare(picture, "detail", 2)
            tryCompare(picture, "status", NetworkPicture.Ready, 15000)
            const startX = flick.contentX
            mouseDrag(flick, flick.width / 2, flick.height / 2, 120, 0)
            tryVerify(() => flick.contentX < startX)
            shoot(window, "chat_picture_viewer_zoomed")
            windowKeys.press(window, Qt.Key_0, Qt.ControlModifier)
            tryCompare(viewer, "zoom", 1)

            // "Kaydet": the page's save flow, under the picture's own name.
            const prompts = page.chatState.prompts
            let suggested = "", saveReply = null
            prompts.saveFileRequested.connect((reply, file) => { suggested = String(file); saveReply = reply })
            mouseClick(findChild(viewer.contentItem, "viewerSaveButton"))
            // (openDialogs is a new array on every change: read it anew.)
            tryVerify(() => prompts.openDialogs.length === 1, 10000)
            const dialog = prompts.openDialogs[0]
            verify(suggested.endsWith("/sahil.png"), suggested)
            // Chosen as the dialog would answer (Qt 6.4's own dialog takes no
            // file that does not exist yet as its choice), then closed.
            const target = composerHelper.fileUrl("kaydedilen-sahil.png")
            saveReply.accept(target)
            dialog.reject()
            tryVerify(() => prompts.openDialogs.length === 0)
            tryVerify(() => composerHelper.pictureSize(target) === "640x420", 10000)
            verify(viewer.opened)

            windowKeys.press(window, Qt.Key_Escape)
            tryVerify(() => !viewer.visible)
            compare(window.router.depth, 2)
            // A click beside the picture closes it too.
            mouseClick(preview)
            tryVerify(() => viewer.opened)
            tryCompare(picture, "status", NetworkPicture.Ready, 15000)
            mouseClick(flick, 4, flick.height - 4)
            tryVerify(() => !viewer.visible)
            compare(window.router.depth, 2)
        }

        // Thirty unread messages, more than a screen: the page opens at the
        // first of them with "Okunmamış mesajlar" in view; a new message then
        // leaves the reader there and shows the jump button.
        function test_opensAtTheFirstUnread() {
            const window = open()
            let page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            let gone = false
            page.Component.destruction.connect(() => gone = true)
            Navigation.back(page)
            tryVerify(() => gone, 5000)
            tryVerify(() => boraDriver.unread() === 0, 10000)

            const texts = []
            for (let i = 1; i <= 30; ++i)
                texts.push("Okunmamış " + i)
            boraDriver.says(texts)
            tryVerify(() => boraDriver.unread() === 30, 10000)
            // The hub's thirty events have reached this client too: one still
            // on its way would land on the open page as news.
            tryVerify(() => window.controller.dashboard.unreadTotal === 30, 15000)
            page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            const list = page.messageList
            const view = list.view
            const model = page.chatState.messages
            const row = model.count - 30
            compare(model.unreadSeparatorId, model.idAt(row))
            tryVerify(() => !list.scrolling)
            tryVerify(() => !!view.itemAtIndex(row) && !!findChild(view.itemAtIndex(row), "unreadSeparator"), 10000)
            const item = view.itemAtIndex(row)
            const separator = findChild(item, "unreadSeparator")
            const top = separator.mapToItem(view, 0, 0).y
            verify(top >= 0 && top + separator.height <= view.height, "the separator is in view")
            compare(item.content, "Okunmamış 1")
            verify(view.contentY + view.height < view.originY + view.contentHeight - 4, "not at the end")
            shoot(window, "chat_opens_at_first_unread")

            boraDriver.says(["Bir tane daha"])
            tryCompare(model, "count", row + 31, 10000)
            tryVerify(() => list.unseenBelow, 5000)
            verify(!list.scrolling)
            compare(separator.mapToItem(view, 0, 0).y, top)
            verify(list.jumpButton.visible)
        }

        function test_groupChatAndSheetAsOwner() {
            const window = open()
            const page = Navigation.openGroup(window.contentItem, ownGroup)
            loaded(page)
            compare(findChild(page, "titleLabel").text, "Proje ekibi")
            tryVerify(() => pictures(page.messageList.view, NetworkPicture.Ready) >= 1, 15000)
            shoot(window, "chat_group")

            mouseClick(findChild(page, "infoButton"))
            tryVerify(() => page.sheet.opened, 3000)
            verify(findChild(page.sheet, "inviteButton").visible)
            verify(findChild(page.sheet, "createRoomButton").visible)
            verify(findChild(page.sheet, "deleteGroupButton").visible)
            verify(!findChild(page.sheet, "leaveButton").visible)
            compare(findChild(page.sheet, "participants").text, "Bilinen katılımcı yok")
            verify(!findChild(page.sheet, "noRooms").visible)
            shoot(window, "chat_group_info_owner")
        }

        function test_sheetAsMember() {
            const window = open()
            const page = Navigation.openGroup(window.contentItem, theirGroup)
            loaded(page)
            mouseClick(findChild(page, "infoButton"))
            tryVerify(() => page.sheet.opened, 3000)
            verify(findChild(page.sheet, "leaveButton").visible)
            verify(!findChild(page.sheet, "inviteButton").visible)
            verify(!findChild(page.sheet, "deleteGroupButton").visible)
            verify(findChild(page.sheet, "noRooms").visible)
            compare(findChild(page.sheet, "removeMember"), null)
            shoot(window, "chat_group_info_member")
        }

        // Read once (left with Escape; a menu open takes Escape first), then
        // three new messages: the separator sits above the first of them.
        function test_unreadSeparatorAndEscape() {
            const window = open()
            let page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            // A page on its way out still reads what arrives: wait until it is gone.
            let gone = false
            page.Component.destruction.connect(() => gone = true)
            mouseClick(findChild(page, "menuButton"))
            const menu = findChild(page, "partnerMenu")
            tryCompare(menu, "opened", true)
            windowKeys.press(window, Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            compare(window.router.depth, 2)
            windowKeys.press(window, Qt.Key_Escape)
            tryCompare(window.router, "depth", 1)
            tryVerify(() => gone, 5000)
            tryVerify(() => boraDriver.unread() === 0, 10000)

            boraDriver.says(["Az önce aradım, açmadın.", "Toplantı yarın 10:00'da.", "Notları da ekledim, bakarsın."])
            tryVerify(() => boraDriver.unread() === 3, 10000)
            page = Navigation.openDirect(window.contentItem, bora)
            loaded(page)
            const model = page.chatState.messages
            const row = model.count - 3
            compare(model.unreadSeparatorId, model.idAt(row))
            tryVerify(() => !page.messageList.scrolling)
            const view = page.messageList.view
            tryVerify(() => !!findChild(view.itemAtIndex(row), "unreadSeparator"))
            compare(findChild(view.itemAtIndex(row), "unreadSeparator").text, "Okunmamış mesajlar")
            shoot(window, "chat_unread_separator")
            // The composer's field does not keep Escape from the page.
            const field = findChild(page, "messageField")
            mouseClick(field)
            tryVerify(() => field.activeFocus, 3000)
            windowKeys.press(window, Qt.Key_Escape)
            tryCompare(window.router, "depth", 1)
        }
    }
}
