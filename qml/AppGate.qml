import QtQuick

// The root switch: a progress indicator while `bootstrapping`, then the home
// shell when `signedIn`, else the sign-in screen. The home shell is created
// anew on every sign-in, so it starts again on its first page.
Item {
    id: gate

    property bool bootstrapping: false
    property bool signedIn: false
    property bool canUseAdmin: false
    property QtObject controller: null
    property Component signInComponent: signInPlaceholder
    property Component homeComponent: defaultHome
    // The active-call bar the home shell shows above its pages.
    property Component activeCallBar: null

    readonly property string screen: bootstrapping ? "loading" : signedIn ? "home" : "signIn"
    readonly property Item currentScreen: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: gate.screen === "loading" ? loading
                         : gate.screen === "home" ? gate.homeComponent : gate.signInComponent
    }

    Component {
        id: loading
        LoadingScreen { }
    }

    Component {
        id: defaultHome
        HomeShell { canUseAdmin: gate.canUseAdmin; controller: gate.controller; activeCallBar: gate.activeCallBar }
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
