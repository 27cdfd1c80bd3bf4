import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// The "Kayıt" tab: the challenge and a new account's details with its
// profile photo. The checks and the request live in RegisterPanelState.
ScrollView {
    id: panel
    required property VelkariController controller
    // Where Tab from the tabs above lands.
    readonly property Item firstField: challenge.visible ? challenge.firstControl : nameField
    readonly property alias panelState: panelState

    contentWidth: availableWidth
    clip: true

    RegisterPanelState {
        id: panelState
        controller: panel.controller
        prompts: PromptsHost { host: panel }
    }

    ColumnLayout {
        width: panel.availableWidth
        spacing: 14

        Item { implicitHeight: 2 }

        SecurityChallengePanel {
            id: challenge
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            security: panelState.security
        }

        AppTextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Ad"
            text: panelState.name
            onTextEdited: panelState.name = text
        }

        AppTextField {
            objectName: "nicknameField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Nick name"
            text: panelState.nickname
            onTextEdited: panelState.nickname = text
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            AppTextField {
                objectName: "ageField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Yaş"
                text: panelState.age
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: panelState.age = text
            }
            LabeledComboBox {
                objectName: "genderBox"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Cinsiyet"
                model: panelState.genders
                currentIndex: Math.max(0, panelState.genders.indexOf(panelState.gender))
                onActivated: index => panelState.gender = panelState.genders[index] || ""
            }
        }

        AppTextField {
            objectName: "emailField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "E-posta"
            text: panelState.email
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: panelState.email = text
        }

        AppTextField {
            objectName: "passwordField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Şifre"
            echoMode: TextInput.Password
            text: panelState.password
            onTextEdited: panelState.password = text
        }

        AppTextField {
            objectName: "repeatField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Şifre tekrar"
            echoMode: TextInput.Password
            text: panelState.passwordRepeat
            onTextEdited: panelState.passwordRepeat = text
        }

        AsyncButton {
            objectName: "photoButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: panelState.photoName !== "" ? panelState.photoName : "Profil fotoğrafı seç"
            iconName: "photo_camera"
            variant: AsyncButton.Outlined
            task: () => panelState.pickPhoto()
        }

        AsyncButton {
            objectName: "registerButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Hesap oluştur"
            iconName: "person_add"
            variant: AsyncButton.Filled
            task: panelState.registering ? null : () => panelState.createAccount()
        }

        Item { implicitHeight: 8 }
    }
}
