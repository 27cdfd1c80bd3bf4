import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari.Screens

// The application window: the dark theme, the root switch as the first page,
// pages pushed above it (Navigation), the snack host and the app's prompts.
ApplicationWindow {
    id: app

    // The application controller (VelkariController), handed in by the entry.
    property VelkariController controller: null

    readonly property alias gate: gate
    readonly property alias router: router
    readonly property alias snackHost: snackHost
    readonly property alias prompts: prompts
    // "Klavye kısayolları", made the first time it is asked for (null until
    // then): a dialog nobody has opened costs the first frame nothing.
    property QtObject shortcutHelp: null

    title: "Velkari"
    visible: true
    width: 1180
    height: 780
    minimumWidth: 360
    minimumHeight: 520
    color: Theme.background
    font.family: Theme.fontFamily

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.text

    function showShortcutHelp() {
        if (!shortcutHelp)
            shortcutHelp = shortcutHelpComponent.createObject(app.contentItem)
        shortcutHelp.open()
    }

    function pushPage(component, properties) {
        return router.push(component, properties || {})
    }

    // Back to the page below the top one, passing by pages that have ended
    // under it (a call page whose call is over): they have nothing to show.
    function popPage() {
        if (router.depth <= 1)
            return
        let below = router.depth - 2
        while (below > 0 && router.get(below) && router.get(below).ended === true)
            --below
        router.pop(router.get(below))
    }

    function topPage() {
        return router.currentItem
    }

    // The route name of the page on top ("" for pages without one).
    function topRouteName() {
        const top = router.currentItem
        return top && typeof top.routeName === "string" ? top.routeName : ""
    }

    ConnectionBar { id: connectionBar; width: parent.width; controller: app.controller; active: gate.screen === "home" }
    StackView {
        id: router
        anchors { fill: parent; topMargin: connectionBar.height }
        initialItem: AppGate {
            id: gate
            bootstrapping: app.controller ? app.controller.loading : false
            signedIn: app.controller ? app.controller.signedIn : false
            canUseAdmin: app.controller ? app.controller.canUseAdmin : false
            controller: app.controller
            signInComponent: Component { AuthScreen { controller: app.controller } }
            activeCallBar: Component { ActiveCallInlineBar { controller: app.controller } }
        }
    }

    // Calls: the runtime host serves every page (and hears the push-to-talk
    // key in the whole window); the listener lives while signed in.
    CallRuntimeHost { objectName: "callRuntimeHost"; controller: app.controller; window: app }
    Loader {
        objectName: "callListenerLoader"
        active: gate.screen === "home"
        sourceComponent: RealtimeCallListener { controller: app.controller; prompts: app.prompts }
    }

    // "Masaüstü bildirimleri açılsın mı?", once on this machine, after a sign-in.
    // Decided as the home shell comes, so the answer does not take the dialog away under its own press.
    Loader {
        id: offerLoader
        objectName: "notificationOfferLoader"
        property bool asking: false
        function decide() {
            asking = gate.screen === "home" && !!app.controller && app.controller.preferences.offerDesktopNotifications
        }
        active: asking
        Component.onCompleted: decide()
        Connections { target: gate; function onScreenChanged() { offerLoader.decide() } }
        sourceComponent: NotificationOfferDialog {
            preferences: app.controller.preferences
            Component.onCompleted: open()
        }
    }

    // Pages pushed for a session must not outlive it.
    Connections {
        target: gate
        function onSignedInChanged() {
            if (!gate.signedIn && router.depth > 1)
                router.pop(null)
        }
    }

    // A click on a system notification: the chat it was about, above the home shell.
    Connections {
        target: app.controller
        ignoreUnknownSignals: true
        // Beside the list when nothing is pushed above the shell, else above the top page.
        function onDirectChatRequested(user) {
            if (gate.screen === "home")
                Navigation.openDirect(router.depth > 1 ? router : gate.currentScreen, user)
        }
        function onGroupChatRequested(group) {
            if (gate.screen === "home")
                Navigation.openGroup(router.depth > 1 ? router : gate.currentScreen, group)
        }
    }

    // Keys that work on every screen; a modal dialog takes them first.
    Shortcut {
        sequences: ["F1", "Ctrl+/"]
        context: Qt.WindowShortcut
        onActivated: app.showShortcutHelp()
    }
    Component {
        id: shortcutHelpComponent
        ShortcutHelpDialog { }
    }
    MuteShortcut { objectName: "muteShortcut"; controller: app.controller }

    PromptsHost {
        id: prompts
        host: router
    }

    SnackHost {
        id: snackHost
        parent: app.Overlay.overlay
    }
}
