import QtQuick
import QtQuick.Controls
import Velkari
import Velkari.Screens

// "Tuş: F8": pressed, it takes the next key pressed as the push-to-talk key;
// Escape or a click elsewhere keeps the old one.
Button {
    id: button
    property UserPreferences preferences: null
    property QtObject voice: null
    property bool recording: false
    // The recorded key's release must not press the button again (Space).
    property int pendingRelease: 0

    readonly property int key: preferences ? preferences.pushToTalkKey : 0

    flat: true
    // A key name reads as the keyboard shows it, not in capitals.
    font.capitalization: Font.MixedCase
    text: recording ? "Bir tuşa bas…" : "Tuş: " + (voice ? voice.keyName(key) : "")
    Accessible.name: "Bas konuş tuşu"

    onClicked: {
        recording = true
        forceActiveFocus()
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            recording = false
    }
    Keys.onPressed: event => {
        if (!recording)
            return
        event.accepted = true
        if (event.isAutoRepeat)
            return
        if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_unknown && event.key !== 0)
            preferences.pushToTalkKey = event.key
        pendingRelease = event.key
        recording = false
    }
    Keys.onReleased: event => {
        if (event.key === pendingRelease) {
            event.accepted = true
            pendingRelease = 0
        }
    }
}
