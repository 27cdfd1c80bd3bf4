import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// The "Ayarlar" section of the profile page: one switch per choice of the
// user's preferences. Every switch starts at the client's standard behaviour.
// The voice choices count for calls started afterwards; the devices are
// listed when the section is shown.
ColumnLayout {
    id: section
    property UserPreferences preferences: null
    readonly property alias voice: voice

    spacing: 0
    enabled: preferences !== null

    VoiceSettingsState {
        id: voice
        preferences: section.preferences
    }
    Component.onCompleted: voice.refresh()

    SectionTitle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 4
        title: "Ayarlar"
    }

    PreferenceSwitch {
        objectName: "desktopNotificationsSwitch"
        text: "Masaüstü bildirimleri"
        checked: section.preferences ? section.preferences.desktopNotifications : false
        onToggled: section.preferences.desktopNotifications = checked
    }
    PreferenceSwitch {
        objectName: "closeToTraySwitch"
        text: "Kapatınca tepside çalış"
        checked: section.preferences ? section.preferences.closeToTray : false
        onToggled: section.preferences.closeToTray = checked
    }
    PreferenceSwitch {
        objectName: "enterToSendSwitch"
        text: "Enter ile gönder"
        checked: section.preferences ? section.preferences.enterToSend : false
        onToggled: section.preferences.enterToSend = checked
    }
    PreferenceSwitch {
        objectName: "keepDraftsSwitch"
        text: "Konuşma taslaklarını sakla"
        checked: section.preferences ? section.preferences.keepDrafts : true
        onToggled: section.preferences.keepDrafts = checked
    }
    AudioDeviceBoxes {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 4
        preferences: section.preferences
        voice: voice
    }
    PreferenceSwitch {
        objectName: "voiceProcessingSwitch"
        text: "Yankı giderme ve gürültü bastırma"
        // Where the engine lacks the processor there is nothing to turn on.
        enabled: voice.voiceProcessingAvailable
        checked: section.preferences ? section.preferences.voiceProcessing && voice.voiceProcessingAvailable : true
        onToggled: section.preferences.voiceProcessing = checked
    }
    Label {
        objectName: "voiceProcessingNote"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: !voice.voiceProcessingAvailable
        text: "Bu sistemde ses işleme bileşeni yok."
        color: Theme.dimText
        font.pixelSize: Theme.bodySmall
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        PreferenceSwitch {
            objectName: "pushToTalkSwitch"
            text: "Bas konuş"
            checked: section.preferences ? section.preferences.pushToTalk : false
            onToggled: section.preferences.pushToTalk = checked
        }
        PushToTalkKeyButton {
            objectName: "pushToTalkKeyButton"
            Layout.rightMargin: 8
            preferences: section.preferences
            voice: voice
        }
    }

    // A switch row, the text first and the switch at the end: a Switch, not
    // a SwitchDelegate, so the screen reader hears a checkable switch (the
    // delegate reports itself as a list row) and Tab stops at it.
    component PreferenceSwitch: Switch {
        id: row
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        leftPadding: 16
        rightPadding: 16
        implicitHeight: 48
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        indicator.x: row.width - row.indicator.width - row.rightPadding
        contentItem: Label {
            text: row.text
            color: Theme.text
            font.pixelSize: Theme.bodyLarge
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            rightPadding: row.indicator.width + row.spacing
        }
        FocusRing { control: row; outset: 0 }
    }
}
