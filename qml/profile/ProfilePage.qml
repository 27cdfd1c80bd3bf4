import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// The "Profil" page: the identity card, the nickname, photo, ring tone and
// password buttons, and "Çıkış yap". The flows live in ProfilePageState; an
// empty page without a signed-in user.
Page {
    id: page
    required property VelkariController controller
    readonly property alias pageState: pageState
    readonly property var user: controller && controller.user ? controller.user : null

    title: "Profil"
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title; visible: page.user !== null }

    ProfilePageState {
        id: pageState
        controller: page.controller
        prompts: PromptsHost { host: page }
    }

    // A control the keyboard reaches below or above the view is scrolled into it.
    Connections {
        target: page.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            const flick = scroller.contentItem
            if (!item || !flick || !page.visible)
                return
            let inside = false
            for (let at = item; at; at = at.parent)
                if (at === flick.contentItem) { inside = true; break }
            if (!inside)
                return
            const top = item.mapToItem(flick.contentItem, 0, 0).y
            const margin = 16
            if (top - margin < flick.contentY)
                flick.contentY = Math.max(0, top - margin)
            else if (top + item.height + margin > flick.contentY + flick.height)
                flick.contentY = Math.min(flick.contentHeight - flick.height, top + item.height + margin - flick.height)
        }
    }

    ScrollView {
        id: scroller
        objectName: "profileList"
        anchors.fill: parent
        visible: page.user !== null
        contentWidth: availableWidth
        // Fixed, so the page's size does not depend on the content's (which follows the page).
        implicitWidth: 360
        implicitHeight: 480
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth, 720)
            x: Math.max(0, (scroller.availableWidth - width) / 2)
            spacing: 12

            Item { implicitHeight: 4 }

            ProfileIdentityCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                user: page.user
                photoUrl: pageState.photoUrl
            }

            SectionTitle {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                title: "Hesap"
            }

            AppTextField {
                objectName: "nicknameField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                label: "Nick name"
                text: pageState.nickname
                onTextEdited: pageState.nickname = text
            }

            ProfileButton {
                objectName: "saveNicknameButton"
                label: "Nick name kaydet"; iconName: "save"; variant: AsyncButton.Filled
                task: () => pageState.saveNickname()
            }
            ProfileButton {
                objectName: "photoButton"
                label: "Profil fotoğrafı değiştir"; iconName: "photo_camera"; variant: AsyncButton.Outlined
                task: () => pageState.changePhoto()
            }
            ProfileButton {
                objectName: "ringtoneButton"
                label: "Zil sesi yükle"; iconName: "music_note"; variant: AsyncButton.Outlined
                task: () => pageState.changeRingtone()
            }
            ProfileButton {
                objectName: "passwordButton"
                label: "Şifre değiştir"; iconName: "lock"; variant: AsyncButton.Outlined
                task: () => pageState.changePassword()
            }
            SettingsSection {
                objectName: "settingsSection"
                Layout.fillWidth: true
                Layout.topMargin: 8
                preferences: page.controller ? page.controller.preferences : null
            }

            ProfileButton {
                objectName: "shortcutHelpButton"
                label: "Klavye kısayolları"; iconName: "keyboard"; variant: AsyncButton.Outlined
                task: () => page._showShortcutHelp()
            }

            // Not tied to the controller's `busy`: a dashboard load must not stop a sign-out.
            ProfileButton {
                objectName: "logoutButton"
                Layout.topMargin: 16
                label: "Çıkış yap"; iconName: "logout"; variant: AsyncButton.Tonal
                task: () => pageState.logout()
            }

            Item { implicitHeight: 12 }
        }
    }

    // Made on the first press: a dialog nobody opens is not built with the page.
    property QtObject _shortcutHelp: null
    function _showShortcutHelp() {
        if (!_shortcutHelp)
            _shortcutHelp = shortcutHelpComponent.createObject(page)
        _shortcutHelp.open()
    }
    Component {
        id: shortcutHelpComponent
        ShortcutHelpDialog { }
    }

    component ProfileButton: AsyncButton {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
    }
}
