import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// Home navigation: "Sohbetler", "Ara", "Profil" and, for administrators,
// "Admin". From 920 px wide a rail on the left, the pages in a list pane of a
// width the user drags (kept in the preferences) and the open conversation
// beside it; narrower a bottom bar, and conversations are pages pushed above
// the shell. Every page lives in one indexed stack and keeps its state while
// hidden; losing the admin right while "Admin" is shown falls back to the
// last page left.
Item {
    id: shell

    property bool canUseAdmin: false
    property int selectedIndex: 0
    // The application controller (VelkariController) the pages work with.
    property VelkariController controller: null
    // The pages; each is created once and kept.
    property Component dashboardPage: Component { DashboardPage { controller: shell.controller } }
    property Component searchPage: Component { SearchPage { controller: shell.controller } }
    property Component profilePage: Component { ProfilePage { controller: shell.controller } }
    property Component adminPage: Component { AdminPage { controller: shell.controller } }
    // The active-call bar above the pages (none until calls exist).
    property Component activeCallBar: null

    readonly property bool wide: width >= Theme.wideBreakpoint
    // Conversations open beside the list (Navigation asks).
    readonly property bool twoPane: wide
    readonly property alias conversationPane: conversationPane
    // The list pane's width: the user's, else the default, kept clear of both edges.
    readonly property real listPaneMinimum: 300
    readonly property real listPaneMaximum: Math.max(listPaneMinimum, width - rail.implicitWidth - 1 - 420)
    property real _draggedWidth: 0
    readonly property real listPaneWidth: {
        const asked = _draggedWidth > 0 ? _draggedWidth
                    : controller && controller.preferences && controller.preferences.listPaneWidth > 0
                      ? controller.preferences.listPaneWidth : 464
        return Math.max(listPaneMinimum, Math.min(listPaneMaximum, asked))
    }
    readonly property var destinations: canUseAdmin ? [chats, search, profile, admin]
                                                    : [chats, search, profile]
    readonly property Item currentPage: pageLoaders[Math.max(0, Math.min(selectedIndex, 3))].item
    readonly property var pageLoaders: [dashboardLoader, searchLoader, profileLoader, adminLoader]

    // Narrowed below two panes: the open conversation becomes a page above the shell.
    onTwoPaneChanged: {
        if (twoPane || !conversationPane.page)
            return
        const page = conversationPane.page
        const properties = page.user ? { user: page.user } : { group: page.group }
        const url = page.user ? Navigation.directChat : Navigation.groupChat
        conversationPane.close()
        Qt.callLater(() => Navigation.push(shell, url, properties))
    }

    // Opens a conversation in the right pane (two panes only).
    function openConversation(url, properties) {
        return conversationPane.open(url, properties)
    }

    // Closes the conversation beside the list (Escape in it); the keys go to
    // its row in the list, else to the destination shown.
    function closeConversation() {
        const key = conversationPane.conversationKey
        conversationPane.close()
        const page = currentPage
        if (page && typeof page.focusConversation === "function" && page.focusConversation(key))
            return
        const button = rail.buttonAt(selectedIndex)
        if (button)
            button.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    onDestinationsChanged: _clamp()
    onSelectedIndexChanged: _clamp()
    Component.onCompleted: _clamp()

    // Ctrl+F from any page of the shell: "Ara" with its field focused.
    function focusSearch() {
        selectedIndex = destinations.indexOf(search)
        if (searchLoader.item)
            searchLoader.item.focusQuery()
    }

    Shortcut {
        sequence: StandardKey.Find
        context: Qt.WindowShortcut
        enabled: shell.visible
        onActivated: shell.focusSearch()
    }

    // The quick switcher (Ctrl+K), made the first time it is asked for.
    property QuickSwitcher switcher: null
    function openSwitcher() {
        if (!switcher) {
            switcher = switcherComponent.createObject(shell)
            switcher.controller = Qt.binding(() => shell.controller)
            switcher.openAction = properties => shell.openChosen(properties)
        }
        switcher.open()
        return switcher
    }
    Component {
        id: switcherComponent
        QuickSwitcher { }
    }

    // Opens the conversation of ({ user }) or ({ group }) where it belongs now:
    // beside the list, else in place of the chat page on top, else above the page on top.
    function openChosen(properties) {
        const top = Navigation.topPage(shell)
        const covered = !shell.visible
        let context = shell
        if (covered && top) {
            if (!twoPane && top.conversationKey !== undefined)
                Navigation.back(top)
            else
                context = top
        }
        return properties.group ? Navigation.openGroup(context, properties.group)
                                : Navigation.openDirect(context, properties.user)
    }

    // The conversations in the dashboard's order: the people, then the groups.
    function conversations() {
        const dashboard = controller ? controller.dashboard : null
        if (!dashboard)
            return []
        return dashboard.contacts.map(user => ({ key: "direct/" + user.velkariCode, user: user }))
                .concat(dashboard.groups.map(group => ({ key: "group/" + group.id, group: group })))
    }

    // Alt+↑/↓, Ctrl+Tab: the previous or next conversation after the one open.
    function stepConversation(delta) {
        const all = conversations()
        if (all.length === 0)
            return null
        const top = Navigation.topPage(shell)
        const current = twoPane && shell.visible ? conversationPane.conversationKey
                      : top && top.conversationKey !== undefined ? top.conversationKey : ""
        const at = all.findIndex(entry => entry.key === current)
        const next = at < 0 ? (delta > 0 ? 0 : all.length - 1) : (at + delta + all.length) % all.length
        const entry = all[next]
        return openChosen(entry.group ? { group: entry.group } : { user: entry.user })
    }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.WindowShortcut
        onActivated: shell.openSwitcher()
    }
    Shortcut {
        sequences: ["Alt+Down", "Ctrl+Tab"]
        context: Qt.WindowShortcut
        onActivated: shell.stepConversation(1)
    }
    Shortcut {
        sequences: ["Alt+Up", "Ctrl+Shift+Tab"]
        context: Qt.WindowShortcut
        onActivated: shell.stepConversation(-1)
    }

    function _clamp() {
        const clamped = Math.max(0, Math.min(selectedIndex, destinations.length - 1))
        if (clamped !== selectedIndex)
            selectedIndex = clamped
    }

    // Latched by the page being selected, not by the load itself: a binding
    // that its own load writes back into runs twice and is reported as a loop.
    component PageLoader: Loader {
        id: pageLoader
        required property int pageIndex
        property bool allowed: true
        property bool shown: false
        active: allowed && shown
        function latch() {
            if (allowed && stack.currentIndex === pageIndex)
                shown = true
        }
        onAllowedChanged: latch()
        Component.onCompleted: latch()
        Connections {
            target: stack
            function onCurrentIndexChanged() { pageLoader.latch() }
        }
    }

    NavPage { id: chats; label: "Sohbetler"; icon: "chat_bubble_outline"; selectedIcon: "chat_bubble"; page: shell.dashboardPage }
    NavPage { id: search; label: "Ara"; icon: "search"; selectedIcon: "manage_search"; page: shell.searchPage }
    NavPage { id: profile; label: "Profil"; icon: "person_outline"; selectedIcon: "person"; page: shell.profilePage }
    NavPage { id: admin; label: "Admin"; icon: "admin_panel_settings"; selectedIcon: "admin_panel_settings"; page: shell.adminPage }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavRail {
            id: rail
            objectName: "navRail"
            visible: shell.wide
            Layout.fillHeight: true
            destinations: shell.destinations
            currentIndex: shell.selectedIndex
            onSelected: index => shell.selectedIndex = index
        }

        Divider {
            vertical: true
            visible: shell.wide
            Layout.fillHeight: true
        }

        ColumnLayout {
            objectName: "listPane"
            Layout.fillWidth: !shell.twoPane
            Layout.preferredWidth: shell.twoPane ? shell.listPaneWidth : -1
            Layout.fillHeight: true
            spacing: 0

            Loader {
                Layout.fillWidth: true
                active: shell.activeCallBar !== null
                sourceComponent: shell.activeCallBar
                visible: active
            }

            StackLayout {
                id: stack
                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: shell.selectedIndex

                // "Sohbetler" is built at once; the others when first shown
                // (a user who never opens them does not pay for them), then kept.
                Loader { id: dashboardLoader; sourceComponent: chats.page }
                PageLoader { id: searchLoader; pageIndex: 1; sourceComponent: search.page }
                PageLoader { id: profileLoader; pageIndex: 2; sourceComponent: profile.page }
                PageLoader { id: adminLoader; pageIndex: 3; allowed: shell.canUseAdmin; sourceComponent: admin.page }
            }

            BottomNavBar {
                id: bottomBar
                objectName: "bottomBar"
                visible: !shell.wide
                Layout.fillWidth: true
                destinations: shell.destinations
                currentIndex: shell.selectedIndex
                onSelected: index => shell.selectedIndex = index
            }
        }

        PaneSplitter {
            id: splitter
            objectName: "paneSplitter"
            visible: shell.twoPane
            Layout.fillHeight: true
            listWidth: shell.listPaneWidth
            minimum: shell.listPaneMinimum
            maximum: shell.listPaneMaximum
            onMoved: width => shell._draggedWidth = width
            onReleased: {
                if (shell.controller && shell.controller.preferences && shell._draggedWidth > 0)
                    shell.controller.preferences.listPaneWidth = Math.round(shell._draggedWidth)
            }
        }

        ConversationPane {
            id: conversationPane
            objectName: "conversationPane"
            visible: shell.twoPane
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
