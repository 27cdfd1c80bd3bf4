import QtQuick
import QtQuick.Controls
import Velkari

// The open conversation beside the list: one chat page at a time, made for
// its conversation and replaced by the next without a page push. Each
// conversation's scroll place is kept for the session (its draft is kept by
// the composer); with none open the pane says so.
Item {
    id: pane

    readonly property Item page: _page
    // "direct/<code>" or "group/<id>" of the page shown, "" for none.
    readonly property string conversationKey: _key

    property Item _page: null
    property string _key: ""
    // Per conversation key: { atEnd, id, offset } of its message list when left.
    property var _places: ({})

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    EmptyState {
        objectName: "noConversation"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: pane._page === null
        iconName: "forum"
        message: "Açık konuşma yok. Soldaki listeden bir kişi ya da grup seçtiğinde konuşma burada açılır."
    }

    function keyOf(properties) {
        if (properties && properties.user && properties.user.velkariCode)
            return "direct/" + properties.user.velkariCode
        if (properties && properties.group && properties.group.id)
            return "group/" + properties.group.id
        return ""
    }

    // Shows the page of `url` with `properties` (a user or a group), or the
    // one already shown for the same conversation. Throws when it cannot be made.
    function open(url, properties) {
        const key = keyOf(properties)
        if (_page && key !== "" && key === _key) {
            _page.focusComposer()
            return _page
        }
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        // The controller reaches the page as it reaches a pushed one: from the window.
        const window = pane.Window.window
        const made = component.createObject(pane, Object.assign(
            { embedded: true, controller: window ? window.controller : null }, properties))
        if (!made)
            throw new Error("page could not be created")
        close()
        made.width = Qt.binding(() => pane.width)
        made.height = Qt.binding(() => pane.height)
        _page = made
        _key = key
        _restorePlace(made, _places[key])
        made.focusComposer()
        return made
    }

    // Closes the conversation shown, keeping its place.
    function close() {
        if (!_page)
            return
        _keepPlace()
        // Gone from sight now; destroyed at the end of this turn.
        _page.visible = false
        _page.destroy()
        _page = null
        _key = ""
    }

    function _keepPlace() {
        const list = _page ? _page.messageList : null
        if (!list || _key === "" || !list.model || list.count === 0)
            return
        const view = list.view
        const index = view.indexAt(view.width / 2, view.contentY + 1)
        const item = index >= 0 ? view.itemAtIndex(index) : null
        let place = { atEnd: true, id: 0, offset: 0 }
        if (item && view.contentY + view.height < view.originY + view.contentHeight - 4)
            place = { atEnd: false, id: list.model.idAt(index), offset: item.y - view.contentY }
        const places = _places
        places[_key] = place
        _places = places
    }

    // The list brings its end into view after its first page; the kept place
    // is put back once that scroll is over.
    function _restorePlace(page, place) {
        if (!place || place.atEnd || !page.messageList)
            return
        const list = page.messageList
        const restore = () => {
            if (list.scrolling || list.count === 0)
                return
            list.scrollingChanged.disconnect(restore)
            const model = list.model
            for (let row = 0; row < model.count; ++row) {
                if (model.idAt(row) !== place.id)
                    continue
                list.view.positionViewAtIndex(row, ListView.Beginning)
                const item = list.view.itemAtIndex(row)
                if (item)
                    list.view.contentY = item.y - place.offset
                return
            }
        }
        list.scrollingChanged.connect(restore)
    }
}
