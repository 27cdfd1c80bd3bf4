import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// "Sohbetler": the counters, the controller's error, the invitations and the
// "Kişiler" and "Gruplarım" sections in one lazy list whose rows the page
// state changes in place; the connection dot, "Yenile", pull-to-refresh and
// the "Grup" button that opens "Yeni grup".
Page {
    id: page
    required property VelkariController controller
    readonly property alias pageState: pageState
    readonly property alias list: list
    readonly property bool connected: !!controller && !!controller.realtime && controller.realtime.connected
    // The "Yeni grup" dialog while it is open.
    property NewGroupDialog lastDialog: null

    background: Rectangle { color: Theme.background }

    DashboardPageState {
        id: pageState
        controller: page.controller
        prompts: PromptsHost { id: prompts; host: page }
    }

    // Moves the keyboard to the next row the keyboard stops at after `from`
    // in direction `step` (its last control when `toLast`). False when there is none.
    function focusRow(from, step, toLast) {
        const rows = pageState.rows
        const stops = ["invitation", "contactsSection", "contact", "groupsSection", "group"]
        for (let i = from + step; i >= 0 && i < rows.count; i += step) {
            if (stops.indexOf(rows.data(rows.index(i, 0), DashboardRowModel.KindRole)) < 0)
                continue
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            const target = row ? (toLast ? row.lastControl : row.firstControl) : null
            if (target) {
                list.currentIndex = i
                target.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }
    // The keys to the row of conversation `key` ("direct/<code>", "group/<id>"). False when it has none.
    function focusConversation(key) {
        const rowKey = key.startsWith("direct/") ? "contact:" + key.slice(7)
                     : key.startsWith("group/") ? "group:" + key.slice(6) : ""
        const rows = pageState.rows
        for (let i = 0; rowKey !== "" && i < rows.count; ++i) {
            if (rows.data(rows.index(i, 0), DashboardRowModel.KeyRole) !== rowKey)
                continue
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            if (!row || !row.firstControl)
                return false
            list.currentIndex = i
            row.firstControl.forceActiveFocus(Qt.ShortcutFocusReason)
            return true
        }
        return false
    }
    // Tab and Shift+Tab inside the list go by row index as well. Shortcuts,
    // not key handlers: the focused control itself would take Tab first.
    function _rowOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at.parent === list.contentItem)
                return at
        }
        return null
    }
    function tabFromRow(forward) {
        const row = _rowOf(page.Window.activeFocusItem)
        const within = forward ? row.lastControl : row.firstControl
        if (within && !within.activeFocus) {
            (forward ? row.lastControl : row.firstControl).forceActiveFocus(forward ? Qt.TabFocusReason
                                                                                      : Qt.BacktabFocusReason)
            return
        }
        if (!focusRow(row.index, forward ? 1 : -1, !forward))
            leaveList(forward)
    }
    readonly property bool _focusInList: page.visible && _rowOf(page.Window.activeFocusItem) !== null
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        enabled: page._focusInList
        onActivated: page.tabFromRow(true)
    }
    Shortcut {
        sequence: "Shift+Tab"
        context: Qt.WindowShortcut
        enabled: page._focusInList
        onActivated: page.tabFromRow(false)
    }

    // Into the list from either side, at its first or last row.
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        enabled: refreshButton.activeFocus && page.pageState.rows.count > 0
        onActivated: if (!page.focusRow(-1, 1, false)) page.leaveList(true)
    }
    Shortcut {
        sequence: "Shift+Tab"
        context: Qt.WindowShortcut
        enabled: groupButton.activeFocus && page.pageState.rows.count > 0
        onActivated: if (!page.focusRow(page.pageState.rows.count, -1, true)) page.leaveList(false)
    }

    // Tab past the last row: the "Grup" button; Shift+Tab before the first: "Yenile".
    function leaveList(forward) {
        if (forward)
            groupButton.forceActiveFocus(Qt.TabFocusReason)
        else
            refreshButton.forceActiveFocus(Qt.BacktabFocusReason)
    }

    function openNewGroup() {
        const dialog = newGroupDialog.createObject(page, { pageState: pageState, prompts: prompts })
        lastDialog = dialog
        dialog.open()
        return dialog
    }

    header: AppBar {
        titleItem: Component {
            RowLayout {
                spacing: 10
                BrandMark { size: 28 }
                Label {
                    text: "Velkari"
                    color: Theme.text
                    font.pixelSize: Theme.titleLarge
                    font.weight: Font.Bold
                }
                ConnectionDot {
                    objectName: "connectionDot"
                    connected: page.connected
                }
                Item { Layout.fillWidth: true }
            }
        }
        AsyncIconButton {
            id: refreshButton
            objectName: "refreshButton"

            iconName: "refresh"
            tooltip: "Yenile"
            task: () => pageState.refresh()
        }
    }

    ListView {
        id: list
        objectName: "dashboardList"
        anchors.fill: parent
        model: pageState.rows
        spacing: 8
        topMargin: 12
        bottomMargin: 96 // room for the "Grup" button
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        // Rows scrolled out are kept for the rows scrolled in: a tile that
        // changes its record costs far less than one made anew.
        reuseItems: true
        ScrollBar.vertical: ScrollBar { }

        // Pulled down past this and let go: a refresh.
        readonly property real pull: Math.max(0, originY - topMargin - contentY)
        property QtObject pullRefresh: null
        onDragEnded: if (pull > 64 && !(pullRefresh && pullRefresh.running)) pullRefresh = pageState.refresh()

        delegate: DashboardRow {
            width: list.width
            pageState: page.pageState
            context: page
        }
    }

    Spinner {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(list.pull, 72) - height / 2 + 8
        width: 28
        height: 28
        strokeWidth: 2.5
        visible: list.pull > 8 || (!!list.pullRefresh && list.pullRefresh.running)
    }

    Button {
        id: groupButton
        objectName: "newGroupButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitHeight: 56
        leftPadding: 16
        rightPadding: 20
        Accessible.name: "Grup oluştur"
        focusPolicy: Qt.StrongFocus
        onClicked: page.openNewGroup()
        contentItem: RowLayout {
            spacing: 10
            Icon { name: "group_add"; color: Theme.accentContent }
            Label {
                text: "Grup"
                color: Theme.accentContent
                font.pixelSize: Theme.labelLarge
                font.weight: Font.Medium
            }
        }
        background: Rectangle {
            radius: 16
            color: Theme.accent
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.accentContent
                opacity: groupButton.pressed ? 0.12 : groupButton.hovered ? 0.08 : 0
            }
            FocusRing { control: groupButton; controlRadius: 16 }
        }
    }

    Component {
        id: newGroupDialog
        NewGroupDialog { }
    }
}
