import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// The "Yönetim" page: the search field, the open reports and the users, each
// in an expandable section; pulling the list down reloads it. The flows and
// the rights live in AdminPageState; this view binds and forwards.
Page {
    id: page
    required property VelkariController controller
    readonly property alias pageState: pageState
    readonly property alias userMenu: userMenu
    readonly property alias reportMenu: reportMenu
    property bool reportsExpanded: true
    property bool usersExpanded: true

    title: "Yönetim"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title }

    AdminPageState {
        id: pageState
        controller: page.controller
        prompts: PromptsHost { host: page }
    }

    ListView {
        id: list
        objectName: "adminList"
        anchors.fill: parent
        clip: true
        spacing: 8
        bottomMargin: 16
        boundsBehavior: Flickable.DragOverBounds
        model: page.usersExpanded ? pageState.users : null
        // No current row: a list hands its current row the focus of its own
        // scope, and the header's search field is in that scope. Tiles coming
        // into an emptied list (a search without result, then one with) took
        // the keyboard from the field to the first tile in the middle of typing.
        currentIndex: -1
        header: AdminListHeader {
            width: list.width
            // The header's own properties share these names: reach the page's by its id.
            pageState: page.pageState
            reportMenu: page.reportMenu
            reportsExpanded: page.reportsExpanded
            usersExpanded: page.usersExpanded
            onReportsToggled: page.reportsExpanded = !page.reportsExpanded
            onUsersToggled: page.usersExpanded = !page.usersExpanded
        }
        delegate: AdminUserTile {
            x: 16
            width: list.width - 32
            menuEnabled: !pageState.actionBusy
            onMenuRequested: button => userMenu.openFor(button, userId, isBanned, canModerate, canPromote)
        }

        // Pull-to-refresh: dragging the top past the threshold and letting go reloads.
        readonly property real pull: Math.max(0, originY - contentY)
        onDragEnded: if (pull > 72) pageState.load()

        Icon {
            objectName: "pullIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.min(list.pull, 72) / 2 - size / 2
            name: "refresh"
            color: Theme.accent
            visible: list.pull > 8
            opacity: Math.min(1, list.pull / 72)
            rotation: list.pull * 3
        }
    }

    AdminUserMenu {
        id: userMenu
        pageState: pageState
    }

    AppMenu {
        id: reportMenu
        objectName: "reportMenu"
        property var reportId: null
        function openFor(button, id) {
            reportId = id
            popup(button, 0, button.height)
        }
        MenuItem {
            objectName: "resolveItem"
            text: "Çözüldü olarak işaretle"
            onTriggered: pageState.resolve(reportMenu.reportId)
        }
    }
}
