import QtQuick
import Velkari.Screens

// The root switch: a progress indicator while `bootstrapping`, then the home
// shell when `signedIn`, else the sign-in screen. The home shell is created
// anew on every sign-in, so it starts again on its first page. It is made from
// its file, not named here as a type: naming it would load the types of every
// page behind it before the sign-in screen's first frame.
Item {
    id: gate

    property bool bootstrapping: false
    property bool signedIn: false
    property bool canUseAdmin: false
    property VelkariController controller: null
    property Component signInComponent: signInPlaceholder
    // null: the application's home shell.
    property Component homeComponent: null
    // The active-call bar the home shell shows above its pages.
    property Component activeCallBar: null

    readonly property string screen: bootstrapping ? "loading" : signedIn ? "home" : "signIn"
    readonly property Item currentScreen: loader.item

    onScreenChanged: show()
    onSignInComponentChanged: show()
    onHomeComponentChanged: show()
    Component.onCompleted: show()

    readonly property url homeShellUrl: Qt.resolvedUrl("home/HomeShell.qml")

    // Shows what `screen` asks for; what is already shown stays as it is.
    function show() {
        if (screen === "home" && !homeComponent) {
            if (loader.source === homeShellUrl)
                return
            loader.sourceComponent = undefined
            loader.setSource(homeShellUrl, { canUseAdmin: gate.canUseAdmin, controller: gate.controller,
                                             activeCallBar: gate.activeCallBar })
            return
        }
        const wanted = screen === "loading" ? loading : screen === "home" ? homeComponent : signInComponent
        if (loader.sourceComponent === wanted && loader.source.toString() === "")
            return
        loader.source = ""
        loader.sourceComponent = wanted
    }

    Loader {
        id: loader
        anchors.fill: parent
    }

    // The shell made from its file follows the rights, the controller and the bar.
    readonly property Item madeShell: screen === "home" && !homeComponent ? loader.item : null
    Binding { target: gate.madeShell; property: "canUseAdmin"; value: gate.canUseAdmin }
    Binding { target: gate.madeShell; property: "controller"; value: gate.controller }
    Binding { target: gate.madeShell; property: "activeCallBar"; value: gate.activeCallBar }

    Component {
        id: loading
        LoadingScreen { }
    }

    Component {
        id: signInPlaceholder
        PlaceholderPage {
            title: "Velkari"
            brandTitle: true
            iconName: "login"
            message: "Giriş ve kayıt ekranı yakında burada olacak: e-posta ve şifreyle giriş, güvenlik kodu, kayıt ve şifre kurtarma."
        }
    }
}
