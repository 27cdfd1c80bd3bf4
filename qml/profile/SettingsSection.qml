import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The "Ayarlar" section of the profile page: one switch per choice of the
// user's preferences. Every switch starts at the client's standard behaviour.
ColumnLayout {
    id: section
    property QtObject preferences: null

    spacing: 0
    enabled: preferences !== null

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
        checked: section.preferences ? section.preferences.keepDrafts : false
        onToggled: section.preferences.keepDrafts = checked
    }
    PreferenceSwitch {
        objectName: "voiceProcessingSwitch"
        text: "Yankı giderme ve gürültü bastırma"
        checked: section.preferences ? section.preferences.voiceProcessing : true
        onToggled: section.preferences.voiceProcessing = checked
    }
    PreferenceSwitch {
        objectName: "pushToTalkSwitch"
        text: "Bas konuş"
        checked: section.preferences ? section.preferences.pushToTalk : false
        onToggled: section.preferences.pushToTalk = checked
    }

    component PreferenceSwitch: SwitchDelegate {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
    }
}
