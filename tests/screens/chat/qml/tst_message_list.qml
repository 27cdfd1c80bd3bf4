import QtQuick
import QtQuick.Controls
import QtTest
import Velkari
import Velkari.Screens

// The message list's scroll rule and the bubble's layout, over models the
// test fills by hand.
Item {
    id: root
    width: 200
    height: 200

    readonly property int ownId: 3

    Component {
        id: windowComponent
        ApplicationWindow {
            id: window
            property alias list: list
            width: 480
            height: 600
            visible: true
            color: Theme.background
            font.family: Theme.fontFamily
            MessageList {
                id: list
                anchors.fill: parent
                currentUserId: root.ownId
                pictures: false
            }
        }
    }

    TestCase {
        name: "MessageList"
        when: windowShown

        function open(count) {
            const model = messageFactory.newModel()
            if (count > 0)
                messageFactory.replaceAll(model, 1, count, root.ownId)
            const window = createTemporaryObject(windowComponent, root)
            window.list.model = model
            window.requestActivate()
            tryCompare(window, "active", true)
            waitForRendering(window.contentItem, 2000)
            window.list.view.positionViewAtEnd()
            wait(50)
            return window
        }

        function atEnd(view) {
            return view.contentY + view.height >= view.originY + view.contentHeight - 4
        }

        function settle(list) {
            // Until no scroll is pending or running.
            wait(50)
            tryVerify(() => !list.scrolling, 3000)
        }

        // The first row (index) whose delegate shows on screen, and where.
        function firstVisible(view) {
            let index = -1
            for (let dy = 1; index < 0 && dy < 200; dy += 4)
                index = view.indexAt(view.width / 2, view.contentY + dy)
            const item = view.itemAtIndex(index)
            return { index: index, id: item ? item.messageId : -1, offset: item ? item.y - view.contentY : 0 }
        }

        function test_emptyListShowsOnlyTheEmptyState() {
            const window = open(0)
            window.list.canLoadMore = true
            window.list.loadMore = () => null
            const empty = findChild(window.list, "emptyMessages")
            verify(empty.visible)
            compare(empty.message, "Henüz mesaj yok.")
            verify(!findChild(window.list, "messageView").visible)
        }

        function test_olderButtonOnTopWhileMoreCanLoad() {
            const window = open(30)
            const list = window.list
            settle(list)
            let asked = 0
            list.loadMore = () => { ++asked }
            list.canLoadMore = true
            list.view.positionViewAtBeginning()
            const button = findChild(list.view, "loadMoreButton")
            verify(button, "the header row with \"Daha eski\" exists")
            tryVerify(() => button.visible && button.height > 0)
            compare(button.label, "Daha eski")
            shoot(window, "message_list_older_button")
            mouseClick(button)
            compare(asked, 1)
            list.canLoadMore = false
            tryVerify(() => !button.visible && list.view.headerItem.height === 0)
        }

        // The row `index` shows whole at the bottom and nothing scrolls.
        function showsNewest(list, index) {
            const item = list.view.itemAtIndex(index)
            return !!item && !list.scrolling && atEnd(list.view)
                    && item.y + item.height <= list.view.contentY + list.view.height + 1
        }

        // A first page opens at its end. A newer message scrolls there when the
        // view was at the end or it is the user's own; a reader scrolled up
        // keeps the place, and the jump button shows (also less than a screen up).
        function test_newMessageScrollsFromTheEndOrWhenOwn_data() {
            return [
                { tag: "at the end, another's", screensUp: 0, sender: 7, scrolls: true },
                { tag: "half a screen up, another's", screensUp: 0.5, sender: 7, scrolls: false },
                { tag: "at the top, another's", screensUp: -1, sender: 7, scrolls: false },
                { tag: "half a screen up, own", screensUp: 0.5, sender: root.ownId, scrolls: true },
                { tag: "at the top, own", screensUp: -1, sender: root.ownId, scrolls: true },
            ]
        }
        function test_newMessageScrollsFromTheEndOrWhenOwn(data) {
            const window = open(0)
            const list = window.list
            const view = list.view
            messageFactory.replaceAll(list.model, 1, 30, root.ownId)
            tryVerify(() => showsNewest(list, 29), 3000)
            const button = list.jumpButton
            if (data.screensUp > 0)
                view.contentY -= view.height * data.screensUp
            else if (data.screensUp < 0)
                view.contentY = view.originY
            verify(data.screensUp === 0 || !atEnd(view))
            compare(button.visible, data.screensUp < 0)
            const seen = firstVisible(view)

            messageFactory.append(list.model, 31, data.sender, "yeni")
            if (data.scrolls) {
                tryVerify(() => showsNewest(list, 30), 3000)
                verify(!button.visible)
                return
            }
            tryVerify(() => list.unseenBelow, 3000)
            verify(!list.scrolling)
            const now = firstVisible(view)
            compare(now.id, seen.id)
            verify(Math.abs(now.offset - seen.offset) < 2)
            verify(button.visible)
            if (data.screensUp > 0)
                shoot(window, "message_list_new_message_below")
            // The button takes the reader to the new message, and hides there.
            mouseClick(button)
            tryVerify(() => showsNewest(list, 30), 3000)
            verify(!button.visible)
        }

        function test_threeToFour() {
            const window = open(3)
            const list = window.list
            settle(list)
            messageFactory.append(list.model, 4, root.ownId, "dördüncü")
            tryVerify(() => atEnd(list.view) && !list.scrolling, 3000)
        }

        function test_replacedPageScrollsOnlyFromTheEnd_data() {
            return [
                { tag: "at the end", atEnd: true },
                { tag: "scrolled up", atEnd: false },
            ]
        }
        function test_replacedPageScrollsOnlyFromTheEnd(data) {
            const window = open(50)
            const list = window.list
            settle(list)
            verify(atEnd(list.view))
            if (!data.atEnd) {
                list.view.contentY = list.view.originY + 300
                wait(50)
            }
            const before = firstVisible(list.view)
            // Fifty replaced by fifty, the newest one newer and another's (52, from 7).
            messageFactory.replaceAll(list.model, 3, 50, root.ownId)
            wait(400)
            settle(list)
            if (data.atEnd) {
                verify(atEnd(list.view))
            } else {
                verify(!atEnd(list.view))
                // The rows on screen stay where they were.
                compare(firstVisible(list.view).id, before.id)
            }
        }

        function test_olderPageKeepsTheRowsOnScreen() {
            const window = open(50)
            const list = window.list
            list.model = null
            const model = messageFactory.newModel()
            messageFactory.replaceAll(model, 51, 50, root.ownId)
            list.model = model
            messageFactory.append(model, 101, 7, "son") // grows once so the view sits at its end
            settle(list)
            list.view.contentY = list.view.originY + 400
            wait(100)
            const seen = firstVisible(list.view)
            messageFactory.prepend(model, 1, 50, root.ownId)
            wait(400)
            settle(list)
            const now = firstVisible(list.view)
            compare(now.id, seen.id)
            verify(Math.abs(now.offset - seen.offset) < 2)
        }

        function test_shrinkDoesNotMove() {
            const window = open(40)
            const list = window.list
            settle(list)
            list.view.contentY = list.view.originY + 200
            wait(50)
            const seen = firstVisible(list.view)
            messageFactory.remove(list.model, 40)
            wait(400)
            verify(!list.scrolling)
            compare(firstVisible(list.view).id, seen.id)
        }

        function test_bubbleLayout() {
            const window = open(0)
            const list = window.list
            const longText = "Uzun bir mesaj ".repeat(40)
            messageFactory.append(list.model, 1, 7, longText)
            messageFactory.append(list.model, 2, root.ownId, "kısa")
            messageFactory.appendFull(list.model, { id: 3, senderId: 7, sentAt: "2026-03-01T09:05:00Z",
                                                    fileType: "IMAGE", downloadUrl: "messages/3/download" })
            settle(list)
            window.width = 900
            wait(100)
            const other = list.view.itemAtIndex(0)
            const own = list.view.itemAtIndex(1)
            const file = list.view.itemAtIndex(2)
            verify(!other.own)
            verify(own.own)
            // At most 560 wide; others on the left, own on the right.
            compare(other.bubble.width, 560)
            verify(other.bubble.x < 40 + other.avatarSpace)
            verify(own.bubble.x + own.bubble.width > window.width - 40)
            compare(String(own.bubble.color), String(Theme.accent))
            compare(String(other.bubble.color), String(Theme.panel))
            compare(findChild(own, "contentText").color, Theme.accentContent)
            // Only others' messages carry the sender line; every message its time.
            verify(findChild(other, "senderLine").visible)
            verify(!findChild(own, "senderLine").visible)
            verify(findChild(own, "timeText").text.match(/^\d\d:\d\d$/))
            // An image with only a downloadUrl shows the file button, labelled by type.
            const button = findChild(file, "fileButton")
            verify(button.visible)
            compare(button.label, "IMAGE")
            const noText = findChild(file, "contentText")
            verify(!noText || !noText.visible)
        }

        function test_longPressDeletesOnlyOwnMessages() {
            const window = open(0)
            const list = window.list
            const asked = []
            list.deleteAction = id => { asked.push(id); return null }
            messageFactory.append(list.model, 1, 7, "onların")
            messageFactory.append(list.model, 2, root.ownId, "benim")
            settle(list)
            const theirs = list.view.itemAtIndex(0).bubble
            const mine = list.view.itemAtIndex(1).bubble
            mousePress(theirs, 10, 10)
            wait(1200)
            mouseRelease(theirs, 10, 10)
            compare(asked.length, 0)
            mousePress(mine, 10, 10)
            tryVerify(() => asked.length === 1, 3000)
            mouseRelease(mine, 10, 10)
            compare(asked[0], 2)
        }

        function shoot(window, name) {
            waitForRendering(window.contentItem, 2000)
            grabImage(window.contentItem).save(screenshotDir + "/" + name + ".png")
        }

        function test_unreadSeparatorSitsAboveItsRowOnly() {
            const window = open(30)
            const list = window.list
            settle(list)
            messageFactory.setSeparator(list.model, 27)
            tryVerify(() => !!findChild(list.view.itemAtIndex(26), "unreadSeparator"))
            const row = list.view.itemAtIndex(26)
            const separator = findChild(row, "unreadSeparator")
            verify(separator.visible)
            compare(separator.text, "Okunmamış mesajlar")
            verify(row.bubble.y >= separator.height)
            compare(findChild(list.view.itemAtIndex(25), "unreadSeparator"), null)
            compare(findChild(list.view.itemAtIndex(27), "unreadSeparator"), null)
            list.view.positionViewAtEnd()
            shoot(window, "message_list_unread")
            // Moved (the model allows it), the old row gives it up.
            messageFactory.setSeparator(list.model, 28)
            tryVerify(() => findChild(list.view.itemAtIndex(26), "unreadSeparator") === null)
            verify(findChild(list.view.itemAtIndex(27), "unreadSeparator").visible)
        }

        // Two days of one group chat: a date line above each day's first
        // message, one sender line (and avatar) per run of one sender within
        // five minutes, the full date and time behind each time.
        function test_groupedAcrossTwoDays() {
            const window = open(0)
            const list = window.list
            const model = list.model
            messageFactory.setToday(model, "2026-03-02")
            messageFactory.appendAt(model, 1, 7, "Akşam sinemaya var mısın?", "2026-03-01T21:10:00")
            messageFactory.appendAt(model, 2, 7, "Saat dokuzda başlıyor", "2026-03-01T21:11:00")
            messageFactory.appendAt(model, 3, root.ownId, "Olur, geliyorum", "2026-03-01T21:20:00")
            messageFactory.appendAt(model, 4, 7, "Günaydın!", "2026-03-02T08:02:00")
            messageFactory.appendAt(model, 5, 7, "Film güzeldi", "2026-03-02T08:03:00")
            messageFactory.appendAt(model, 6, 7, "Bir dahakine ben seçerim", "2026-03-02T08:07:30")
            messageFactory.appendAt(model, 7, 8, "Ben de gelirim", "2026-03-02T08:09:00")
            messageFactory.appendAt(model, 8, 7, "Süper", "2026-03-02T08:20:00")
            settle(list)
            const rows = []
            for (let i = 0; i < 8; ++i)
                rows.push(list.view.itemAtIndex(i))
            tryVerify(() => rows.every(r => !!r))
            const date = r => { const d = findChild(r, "dateSeparator"); return d ? d.text : "" }
            const senderShows = r => findChild(r, "senderLine").visible
            compare(rows.map(date), ["Dün", "", "", "Bugün", "", "", "", ""])
            compare(rows.map(senderShows), [true, false, false, true, false, false, true, true])
            // Grouped bubbles sit closer than the first of a group.
            verify(rows[1].topGap < rows[0].topGap)
            // Avatars only in group chats, beside a group's first message.
            verify(findChild(rows[0], "senderAvatar") !== null)
            compare(findChild(rows[1], "senderAvatar"), null)
            compare(findChild(rows[2], "senderAvatar"), null)
            list.view.positionViewAtBeginning()
            shoot(window, "message_list_grouped_two_days")
            const time = findChild(rows[0], "timeText")
            compare(time.text, "21:10")
            mouseMove(time, 2, 2)
            tryVerify(() => list.timeToolTip.visible && list.timeToolTip.text === "1 Mart 2026 Pazar 21:10", 3000)
            // A direct chat: no sender lines, no avatars.
            messageFactory.setSenderLines(model, false)
            tryVerify(() => !findChild(rows[0], "senderLine").visible)
            tryVerify(() => findChild(rows[0], "senderAvatar") === null)
        }

        // The focus ring shows around the bubble of row `index`.
        function ringOn(list, index) {
            const ring = findChild(list.view, "focusRing")
            const row = list.view.itemAtIndex(index)
            const at = row.bubble.mapToItem(ring.parent, 0, 0)
            return ring.visible && ring.row === row && Math.abs(ring.x + 3 - at.x) < 1 && Math.abs(ring.y + 3 - at.y) < 1
        }
        // The pointer over the message of `row` makes its text selectable.
        function liveText(row) {
            mouseMove(row.bubble, 6, 6)
            tryVerify(() => row.live && !!row.contentText && row.contentText.selectByMouse === true)
            return row.contentText
        }

        // The entries a message menu shows now.
        function entries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).visible)
                    out.push(menu.itemAt(i).text)
            return out
        }
        function entry(menu, text) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).visible && menu.itemAt(i).text === text)
                    return menu.itemAt(i)
            return null
        }

        // A right click on any message, the Menu key or Shift+F10 on the
        // focused one: "Kopyala", "Bağlantıyı kopyala" with a link, "Kaydet"
        // with an attachment, "Sil" only on own messages.
        function test_messageMenu() {
            const window = open(0)
            const list = window.list
            const saved = [], deleted = []
            list.saveAction = id => { saved.push(id); return null }
            list.deleteAction = id => { deleted.push(id); return null }
            messageFactory.append(list.model, 1, 7, "Şuna bak https://ornek.com/yol")
            messageFactory.append(list.model, 2, root.ownId, "benim")
            messageFactory.appendFull(list.model, { id: 3, senderId: root.ownId, content: "kroki",
                                                    sentAt: "2026-03-01T09:05:00Z", fileType: "file",
                                                    originalFileName: "kroki.pdf", downloadUrl: "messages/3/download" })
            settle(list)
            const view = list.view

            // Another's message with a link, by mouse.
            mouseClick(view.itemAtIndex(0).bubble, 20, 20, Qt.RightButton)
            tryVerify(() => list.menu && list.menu.opened)
            const menu = list.menu
            compare(entries(menu), ["Kopyala", "Bağlantıyı kopyala"])
            entry(menu, "Kopyala").triggered()
            compare(composerHelper.clipboardText, "Şuna bak https://ornek.com/yol")
            tryVerify(() => !menu.visible)
            mouseClick(view.itemAtIndex(0).bubble, 20, 20, Qt.RightButton)
            tryVerify(() => menu.opened)
            entry(menu, "Bağlantıyı kopyala").triggered()
            compare(composerHelper.clipboardText, "https://ornek.com/yol")
            tryVerify(() => !menu.visible)

            // By keyboard: the focus comes back to the message last acted on, arrows move it.
            view.forceActiveFocus()
            tryVerify(() => view.activeFocus)
            compare(view.currentIndex, 0)
            verify(ringOn(list, 0))
            windowKeys.press(window, Qt.Key_Down)
            windowKeys.press(window, Qt.Key_Down)
            tryCompare(view, "currentIndex", 2)
            verify(ringOn(list, 2))
            windowKeys.press(window, Qt.Key_Menu)
            tryVerify(() => menu.opened)
            compare(entries(menu), ["Kopyala", "Kaydet", "Sil"])
            entry(menu, "Kaydet").triggered()
            compare(saved, [3])
            tryVerify(() => !menu.visible)
            tryVerify(() => view.activeFocus)
            windowKeys.press(window, Qt.Key_Up)
            tryCompare(view, "currentIndex", 1)
            verify(ringOn(list, 1))
            windowKeys.press(window, Qt.Key_F10, Qt.ShiftModifier)
            tryVerify(() => menu.opened)
            compare(entries(menu), ["Kopyala", "Sil"])
            entry(menu, "Sil").triggered()
            compare(deleted, [2])
        }

        // A drag over a message's text selects it, Ctrl+C copies that part,
        // "Kopyala" too; the list still scrolls, and the long press still deletes.
        function test_selectAndCopy() {
            const window = open(30)
            const list = window.list
            const view = list.view
            settle(list)
            const asked = []
            list.deleteAction = id => { asked.push(id); return null }
            const theirs = view.itemAtIndex(28)   // "Mesaj 29", from 7
            verify(!theirs.live || view.itemAtIndex(27).live === false)
            const text = liveText(theirs)
            verify(text.visible)
            const before = view.contentY
            const half = text.positionToRectangle(5).x   // after "Mesaj"
            mouseDrag(text, 1, text.height / 2, half - 1, 0)
            tryCompare(text, "selectedText", "Mesaj")
            compare(view.contentY, before)
            tryVerify(() => text.activeFocus)
            windowKeys.press(window, Qt.Key_C, Qt.ControlModifier)
            tryCompare(composerHelper, "clipboardText", "Mesaj")
            // Selecting took the list's focus to that message.
            compare(view.currentIndex, 28)

            // The whole text, then the menu copies the selection, not all of it.
            composerHelper.putTextOnClipboard("")
            mouseDrag(text, text.width - 1, text.height / 2, -(text.width - 1 - text.positionToRectangle(6).x), 0)
            tryCompare(text, "selectedText", "29")
            mouseClick(text, 4, text.height / 2, Qt.RightButton)
            tryVerify(() => list.menu && list.menu.opened)
            compare(list.menu.text, "29")
            list.menu.close()

            // The wheel scrolls the list as before.
            mouseWheel(view, view.width / 2, view.height / 2, 0, 240)
            tryVerify(() => view.contentY < before)
            settle(list)

            // A long press on an own message's text still asks to delete it.
            view.positionViewAtEnd()
            verify(view.itemAtIndex(29).own)
            const mine = liveText(view.itemAtIndex(29))   // "Mesaj 30", own
            mousePress(mine, 4, mine.height / 2)
            tryVerify(() => asked.length === 1, 3000)
            mouseRelease(mine, 4, mine.height / 2)
            compare(asked[0], 30)
            compare(mine.selectedText, "")
        }

        // What a message's address shows as, and what a click on it opens.
        function test_links_data() {
            return [
                { tag: "https", linked: true, text: "Bak: https://ornek.com/yol?a=1 tamam", link: "https://ornek.com/yol?a=1",
                  shown: "Bak: https://ornek.com/yol?a=1 tamam", opens: "https://ornek.com/yol?a=1" },
                { tag: "http", linked: true, text: "http://ornek.com", link: "http://ornek.com",
                  shown: "http://ornek.com", opens: "http://ornek.com" },
                { tag: "mailto", linked: true, text: "yaz: mailto:ada@ornek.com", link: "mailto:ada@ornek.com",
                  shown: "yaz: mailto:ada@ornek.com", opens: "mailto:ada@ornek.com" },
                { tag: "javascript", linked: false, text: "javascript:alert(1)", link: "javascript:alert(1)",
                  shown: "javascript:alert(1)", opens: "" },
                { tag: "file", linked: false, text: "file:///etc/passwd", link: "file:///etc/passwd",
                  shown: "file:///etc/passwd", opens: "" },
                { tag: "markup", linked: true, text: "<a href=\"https://kotu.example\">masum</a>", link: "masum",
                  shown: "<a href=\"https://kotu.example\">masum</a>", opens: "" },
                { tag: "mixed-script domain", linked: true, text: "https://\u0430pple.com/giris", link: "https://xn--pple-43d.com/giris",
                  shown: "https://xn--pple-43d.com/giris", opens: "https://xn--pple-43d.com/giris" },
            ]
        }
        function test_links(data) {
            const window = open(0)
            const list = window.list
            messageFactory.append(list.model, 1, 7, data.text)
            settle(list)
            // Before the pointer comes, a label shows it, with the same links.
            const plain = findChild(list.view.itemAtIndex(0), "contentText")
            verify(!list.view.itemAtIndex(0).live && plain.selectByMouse === undefined)
            compare(plain.textFormat === Text.RichText, data.linked)
            const text = liveText(list.view.itemAtIndex(0))
            compare(text.getText(0, text.length), data.shown)
            // The middle of the address (or of the text standing for it).
            const at = data.shown.indexOf(data.link) + Math.floor(data.link.length / 2)
            const box = text.positionToRectangle(at)
            const x = box.x + 1, y = box.y + box.height / 2
            compare(text.linkAt(x, y), data.opens)
            linkRecorder.clear()
            mouseMove(text, x, y)
            if (data.opens !== "")
                tryVerify(() => text.ToolTip.toolTip.visible && text.ToolTip.toolTip.text === data.opens, 3000)
            mouseClick(text, x, y)
            if (data.opens !== "") {
                tryCompare(linkRecorder, "opened", [data.opens])
                shoot(window, "message_link_" + data.tag.replace(/ /g, "_"))
            } else {
                // Nothing to wait for: a click on plain text opens nothing, now or later.
                compare(text.hoveredLink, "")
                compare(linkRecorder.opened, [])
            }
        }

        function test_jumpButtonAboveTheEndTakesTheListThere() {
            const window = open(60)
            const list = window.list
            settle(list)
            verify(atEnd(list.view))
            const button = findChild(list, "jumpToEndButton")
            verify(!button.visible)
            // Less than a screen up: still hidden.
            list.view.contentY -= list.view.height / 2
            verify(!atEnd(list.view))
            verify(!button.visible)
            list.view.contentY = list.view.originY
            tryVerify(() => button.visible)
            shoot(window, "message_list_jump_button")
            mouseClick(button)
            // The list's own animated scroll to the end.
            verify(list.scrolling)
            tryVerify(() => atEnd(list.view) && !list.scrolling, 3000)
            verify(!button.visible)
        }
    }
}
