import QtQuick
import Velkari
import Velkari.Screens

// Ctrl+Shift+M: the microphone off or on while a call is active, as the mute
// buttons do; a failure shows their error snack. One per window.
Item {
    id: shortcut

    required property VelkariController controller
    readonly property alias callState: callState
    // A toggle is running: the next press waits for it.
    readonly property alias busy: runner.busy

    ActiveCallState { id: callState; controller: shortcut.controller }

    AsyncRunner {
        id: runner
        context: shortcut
    }

    Shortcut {
        sequence: "Ctrl+Shift+M"
        context: Qt.WindowShortcut
        enabled: callState.hasCall && callState.muteEnabled && !runner.busy
        onActivated: runner.run(() => callState.toggleMute())
    }
}
