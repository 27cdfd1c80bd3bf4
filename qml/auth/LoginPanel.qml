import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// The "Giriş" tab: the challenge, e-mail and password, the sign-in button,
// the four recovery flows and the controller's last error. The flows live in
// LoginPanelState; this view binds to it and forwards presses.
ScrollView {
    id: panel
    required property VelkariController controller
    // Where Tab from the tabs above lands.
    readonly property Item firstField: challenge.visible ? challenge.firstControl : emailField
    readonly property alias panelState: panelState
    readonly property bool controllerBusy: !!controller && controller.busy

    contentWidth: availableWidth
    clip: true

    LoginPanelState {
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
            id: emailField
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
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Şifre"
            Accessible.name: "Şifre"
            Accessible.description: "Şifre alanı"
            text: panelState.password
            echoMode: panelState.passwordHidden ? TextInput.Password : TextInput.Normal
            rightPadding: 52
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: panelState.password = text
            onAccepted: signInButton.clicked()

            ToolButton {
                objectName: "passwordToggle"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                readonly property string tip: panelState.passwordHidden ? "Göster" : "Gizle"
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: tip
                ToolTip.delay: 500
                Accessible.name: panelState.passwordHidden ? "Şifreyi göster" : "Şifreyi gizle"
                contentItem: Icon {
                    name: panelState.passwordHidden ? "visibility" : "visibility_off"
                    color: Theme.dimText
                }
                onClicked: panelState.togglePasswordHidden()
            }
        }

        AsyncButton {
            id: signInButton
            objectName: "signInButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: "Giriş yap"
            iconName: "login"
            variant: AsyncButton.Filled
            task: panel.controllerBusy ? null : () => panelState.login()
        }

        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 4
            AsyncButton {
                objectName: "forgotButton"
                label: "Şifremi unuttum"; iconName: "lock_reset"; variant: AsyncButton.Text
                task: () => panelState.forgotPassword()
            }
            AsyncButton {
                objectName: "resetButton"
                label: "Token ile yenile"; iconName: "password"; variant: AsyncButton.Text
                task: () => panelState.resetPassword()
            }
            AsyncButton {
                objectName: "confirmButton"
                label: "E-posta onayla"; iconName: "verified"; variant: AsyncButton.Text
                task: () => panelState.confirmEmail()
            }
            AsyncButton {
                objectName: "resendButton"
                label: "Doğrulama gönder"; iconName: "mark_email_read"; variant: AsyncButton.Text
                task: () => panelState.resendVerification()
            }
        }

        InlineError {
            objectName: "controllerError"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: message !== ""
            message: panel.controller && panel.controller.error ? panel.controller.error : ""
        }

        Item { implicitHeight: 8 }
    }
}
