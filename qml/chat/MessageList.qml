import QtQuick
import QtQuick.Controls
import Velkari

// A conversation's messages, oldest first, with the "Daha eski" row on top
// while `canLoadMore`. Scrolling: a newer newest message brings the end into
// view after the next frame, in 220 ms, easing out, when the view was at the
// end or the message is the user's own; a reader scrolled up keeps the place
// and the jump button shows, as it does more than a screen above the end, and
// takes the view to the newest message with the same scroll. Growth at the top
// ("Daha eski") keeps the rows on screen where they are; a shrink does not
// move. A first page with the unread separator opens at it instead (the first
// unread message at the top, or the end when the unread ones fit below it).
// The list takes the keyboard focus (Tab) on one message at a time: the arrow
// keys move it, the Menu key or Shift+F10 opens its menu, as a right click
// on any message does.
// No "pragma ComponentBehavior: Bound" here: under Qt 6.4 it leaves a
// ListView's header component never ready, and "Daha eski" never shows.
Item {
    id: list

    property var model: null              // ChatMessageModel
    property bool canLoadMore: false
    property var loadMore: null           // function returning an Operation
    property var currentUserId: null      // the signed-in user's id, or null
    property var deleteAction: null       // function(messageId) returning an Operation
    property var saveAction: null         // function(messageId) returning an Operation
    property bool pictures: true          // show picture previews (off in element tests)
    property string loadError: ""         // why the first page failed; shown with "Yenile"
    property var retry: null              // function: load again

    readonly property alias view: view
    readonly property int count: model ? model.count : 0
    // A scroll waits for the next frame before it animates: pending counts too.
    readonly property bool scrolling: scrollAnimation.running || _scrollPending
    // More than one screen above the end: the jump button shows.
    readonly property bool farFromEnd: view.visible
                                       && view.originY + view.contentHeight - (view.contentY + view.height) > view.height
    // Newer messages came below a reader scrolled up: the jump button shows too.
    readonly property bool unseenBelow: _unseenBelow && view.visible && !atEnd
    // The view shows the newest message's end (or everything).
    readonly property bool atEnd: view.contentHeight <= view.height
                                  || view.contentY + view.height >= view.originY + view.contentHeight - 4
    readonly property alias jumpButton: jumpButton
    readonly property alias timeToolTip: timeTip
    property MessageMenu menu: null     // built on the first use, shared by every message
    property PictureViewer viewer: null // the same

    // What the scroll rule compares across one change of the model.
    property int _lastCount: 0
    property real _lastNewestId: 0
    property bool _wasAtEnd: true
    property bool _snapshotTaken: false
    property bool _scrollPending: false
    property bool _toUnread: false
    // The first page has been on screen (the list then builds rows ahead).
    property bool _drawn: false
    // The row at the top of the view before a change, kept in place when nothing scrolls.
    property real _anchorId: 0
    property real _anchorOffset: 0
    // A newer message was left below the place kept; cleared at the end.
    property bool _unseenBelow: false
    onAtEndChanged: if (atEnd) _unseenBelow = false

    // Reads the model itself: inside onModelChanged the `count` binding may
    // still hold the previous model's value.
    function _rows() {
        return model ? model.count : 0
    }
    function _newestId() {
        const rows = _rows()
        return rows > 0 ? model.idAt(rows - 1) : 0
    }
    function _ownAt(row) {
        return currentUserId !== null && currentUserId !== undefined && row >= 0
                && Number(model.senderIdAt(row)) === Number(currentUserId)
    }
    function _snapshot() {
        if (_snapshotTaken)
            return
        _snapshotTaken = true
        _wasAtEnd = atEnd
        const index = view.indexAt(view.width / 2, view.contentY + 1)
        const item = index >= 0 ? view.itemAtIndex(index) : null
        _anchorId = item ? model.idAt(index) : 0
        _anchorOffset = item ? item.y - view.contentY : 0
        Qt.callLater(_settle)
    }
    function _settle() {
        _snapshotTaken = false
        const newest = _newestId()
        const newer = newest > _lastNewestId
        const first = _lastCount === 0 && count > 0
        if (first || (newer && (_wasAtEnd || _ownAt(count - 1)))) {
            _toUnread = first && model.unreadSeparatorId !== 0
            _scheduleScroll()
        } else {
            if (newer)
                _unseenBelow = true
            _keepAnchor()
        }
        _lastCount = count
        _lastNewestId = newest
    }
    function _rowOf(id) {
        for (let row = 0; row < count; ++row)
            if (model.idAt(row) === id)
                return row
        return -1
    }
    // Rows put above the ones on screen ("Daha eski") leave those where they were.
    function _keepAnchor() {
        if (_anchorId === 0 || _wasAtEnd && count <= _lastCount)
            return
        for (let row = 0; row < count; ++row) {
            if (model.idAt(row) !== _anchorId)
                continue
            view.positionViewAtIndex(row, ListView.Beginning)
            const item = view.itemAtIndex(row)
            if (item)
                view.contentY = item.y - _anchorOffset
            return
        }
    }
    function _scheduleScroll() {
        _scrollPending = true
        const window = list.Window.window
        if (!window) {
            Qt.callLater(_scrollToEnd)
            return
        }
        const once = () => {
            window.frameSwapped.disconnect(once)
            list._scrollToEnd()
        }
        window.frameSwapped.connect(once)
        window.update()
    }
    function _scrollToEnd() {
        _scrollPending = false
        _drawn = true
        if (!view.visible)
            return
        view.forceLayout()
        if (_toUnread) {
            _toUnread = false
            const row = _rowOf(model.unreadSeparatorId)
            if (row >= 0) {
                scrollAnimation.stop()
                view.positionViewAtIndex(row, ListView.Beginning)
                return
            }
        }
        const end = Math.max(view.originY, view.originY + view.contentHeight - view.height)
        scrollAnimation.stop()
        scrollAnimation.from = view.contentY
        scrollAnimation.to = end
        scrollAnimation.start()
    }

    // The menu of the message in `row` (a delegate), at `at` in its bubble.
    function openMenu(row, link, at) {
        view.currentIndex = row.index
        if (!menu)
            menu = menuComponent.createObject(list)
        menu.openFor(row, link, at)
    }

    // A message's picture, large over the window.
    function openPicture(messageId, source, label) {
        // Over the whole window, above the page's header too.
        if (!viewer)
            viewer = viewerComponent.createObject(list, { parent: list.Overlay.overlay })
        viewer.show(messageId, source, label)
    }

    Component {
        id: viewerComponent
        PictureViewer { saveAction: list.saveAction }
    }

    Component {
        id: menuComponent
        MessageMenu {
            saveAction: list.saveAction
            deleteAction: list.deleteAction
        }
    }

    // The jump button: the animated scroll to the end, at once.
    function jumpToEnd() {
        _scrollToEnd()
    }

    // A model handed over with rows is a first display: it sets the baseline, nothing scrolls.
    onModelChanged: {
        _unseenBelow = false
        _lastCount = _rows()
        _lastNewestId = _newestId()
    }

    Connections {
        target: list.model
        function onRowsAboutToBeInserted() { list._snapshot() }
        function onRowsAboutToBeRemoved() { list._snapshot() }
        function onRowsAboutToBeMoved() { list._snapshot() }
        function onModelAboutToBeReset() { list._snapshot() }
    }

    EmptyState {
        id: emptyMessages
        objectName: "emptyMessages"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        visible: list.count === 0
        iconName: list.loadError !== "" ? "cloud_off" : "forum"
        message: list.loadError !== "" ? list.loadError : "Henüz mesaj yok."
    }

    Button {
        objectName: "retryMessages"
        anchors.top: emptyMessages.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: list.count === 0 && list.loadError !== "" && list.retry !== null
        text: "Yenile"
        Accessible.name: text
        onClicked: list.retry()
    }

    ListView {
        id: view
        objectName: "messageView"
        anchors.fill: parent
        visible: list.count > 0
        model: list.model
        clip: true
        // Each row keeps its own gap above: grouped messages sit closer.
        spacing: 0
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        // Nothing beyond the view until the first page has been drawn: the
        // rows out of sight would be built for that first frame too.
        cacheBuffer: list._drawn ? 800 : 0
        ScrollBar.vertical: ScrollBar { }
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Mesajlar"

        // Focus coming in lands on a message in view, the lowest one.
        onActiveFocusChanged: {
            if (!activeFocus)
                return
            const item = currentIndex >= 0 ? itemAtIndex(currentIndex) : null
            const shown = item && item.y + item.height > contentY && item.y < contentY + height
            if (!shown) {
                const bottom = indexAt(width / 2, contentY + height - 8)
                currentIndex = bottom >= 0 ? bottom : count - 1
            }
        }
        Keys.onPressed: event => {
            const menuKey = event.key === Qt.Key_Menu
                          || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
            if (menuKey && currentItem) {
                event.accepted = true
                list.openMenu(currentItem, "", Qt.point(12, Math.min(currentItem.bubble.height, 32)))
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && currentItem
                       && currentItem.isImage && currentItem.mediaUrl !== "" && list.pictures) {
                // Enter on a picture message opens the picture.
                event.accepted = true
                list.openPicture(currentItem.messageId, currentItem.mediaUrl, currentItem.fileLabel)
            }
        }

        header: Item {
            width: view.width
            height: list.canLoadMore ? 52 : 0
            visible: list.canLoadMore
            AsyncButton {
                objectName: "loadMoreButton"
                anchors.centerIn: parent
                label: "Daha eski"
                iconName: "history"
                variant: AsyncButton.Text
                task: list.loadMore
            }
        }

        delegate: MessageBubble {
            width: view.width
            currentUserId: list.currentUserId
            deleteAction: list.deleteAction
            saveAction: list.saveAction
            viewAction: (id, url, label) => list.openPicture(id, url, label)
            pictures: list.pictures
            avatars: !!list.model && list.model.senderLines
        }

        // One set of handlers for all messages, not one per bubble: the
        // message under the pointer turns live, a right click on a bubble
        // opens its menu.
        // Over a message's time, its full date and time.
        HoverHandler {
            id: pointer
            onPointChanged: {
                // Declared here, a handler sits on the content item: positions are the content's.
                const at = pointer.parent.mapToItem(view.contentItem, point.position.x, point.position.y)
                const row = view.itemAt(at.x, at.y)
                if (row && row.live === false)
                    row.live = true
                const time = row ? row.timeLabel : null
                if (time && time.contains(view.contentItem.mapToItem(time, at.x, at.y))) {
                    if (timeTip.parent !== time || !timeTip.visible) {
                        timeTip.parent = time
                        timeTip.text = list.model.fullTimeTextAt(row.index)
                        timeTip.visible = true
                    }
                } else if (timeTip.visible) {
                    timeTip.visible = false
                }
            }
            onHoveredChanged: if (!hovered) timeTip.visible = false
        }
        TapHandler {
            id: rightClick
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint, button) => {
                const at = rightClick.parent.mapToItem(view.contentItem, eventPoint.position.x, eventPoint.position.y)
                const row = view.itemAt(at.x, at.y)
                if (!row || !row.bubble)
                    return
                const inBubble = view.contentItem.mapToItem(row.bubble, at.x, at.y)
                if (row.bubble.contains(inBubble))
                    list.openMenu(row, row.linkAt(inBubble), inBubble)
            }
        }

        // The keyboard focus, around the focused message's bubble (moving with the rows).
        Rectangle {
            objectName: "focusRing"
            parent: view.contentItem
            readonly property Item row: view.currentItem
            visible: view.activeFocus && !!row && !!row.bubble
            x: row ? row.x + row.bubble.x - 3 : 0
            y: row ? row.y + row.bubble.y - 3 : 0
            z: 2
            width: row ? row.bubble.width + 6 : 0
            height: row ? row.bubble.height + 6 : 0
            radius: 15
            color: "transparent"
            border.width: 2
            border.color: Theme.text
        }

        NumberAnimation {
            id: scrollAnimation
            target: view
            property: "contentY"
            duration: 220
            easing.type: Easing.OutCubic
            onFinished: {
                // Rows measured during the animation may have moved the end.
                if (!list.atEnd)
                    view.positionViewAtEnd()
            }
        }
    }

    ToolTip {
        id: timeTip
        delay: 500
    }

    RoundButton {
        id: jumpButton
        objectName: "jumpToEndButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 16
        width: 48
        height: 48
        visible: list.farFromEnd || list.unseenBelow
        Accessible.name: "En yeni mesaja git"
        ToolTip.visible: hovered
        ToolTip.text: "En yeni mesaja git"
        ToolTip.delay: 500
        onClicked: list.jumpToEnd()
        background: Rectangle {
            radius: width / 2
            color: jumpButton.down ? Theme.border : Theme.panel
            border.width: Theme.borderWidth
            border.color: Theme.accent
        }
        contentItem: Icon { name: "keyboard_arrow_down"; size: 28; color: Theme.accent }
    }
}
