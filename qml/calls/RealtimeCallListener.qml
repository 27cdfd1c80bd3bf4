import QtQuick
import Velkari
import Velkari.Screens

// Listens for incoming calls while the user is signed in: shows the
// "Gelen arama" dialog, rings meanwhile, asks for the window's attention
// when it is not active, and opens the call page once the call is answered.
Item {
    id: listener

    required property VelkariController controller
    property alias prompts: listenerState.prompts
    readonly property alias listenerState: listenerState
    readonly property alias dialog: dialog

    CallListenerState {
        id: listenerState
        controller: listener.controller
        onIncomingChanged: {
            if (asking) {
                dialog.open()
                const window = listener.Window.window
                if (window && !window.active)
                    window.alert(0)
            } else {
                dialog.close()
            }
        }
        onCallPageWanted: CallPages.openActiveCallPage(listener)
    }

    IncomingCallDialog {
        id: dialog
        callerName: listenerState.callerName
        onRejectPressed: listenerState.reject()
        onAcceptPressed: listenerState.accept()
    }
}
