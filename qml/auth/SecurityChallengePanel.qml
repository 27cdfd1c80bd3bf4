import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The security challenge of a form: a bordered box with its title and a
// refresh button, then either the code to type back with the code field, or
// the bot check's site key with the token field.
//   security: a SecurityPanelState
Rectangle {
    id: panel
    // The first control the keyboard reaches in the challenge.
    readonly property Item firstControl: refreshButton
    property QtObject security: null
    readonly property bool loading: !security || security.loading
    readonly property bool botCheck: !!security && security.needsBotToken

    implicitHeight: column.implicitHeight + 24
    radius: Theme.radius
    color: "transparent"
    border.width: Theme.borderWidth
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        anchors.topMargin: 6
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Icon { name: "verified_user"; color: Theme.accent; size: 22 }
            Label {
                objectName: "challengeTitle"
                Layout.fillWidth: true
                text: panel.loading ? "Güvenlik kodu hazırlanıyor" : "Güvenlik doğrulaması"
                color: Theme.text
                font.pixelSize: Theme.titleMedium
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            AsyncIconButton {
                id: refreshButton
                objectName: "refreshButton"
                iconName: "refresh"
                tooltip: "Yenile"
                task: panel.loading ? null : () => panel.security.refresh()
            }
        }

        Label {
            objectName: "codeLine"
            visible: !panel.loading && !panel.botCheck
            Layout.fillWidth: true
            text: "Kod: " + (panel.security ? panel.security.codeText : "-")
            color: Theme.accent
            font.pixelSize: Theme.titleLarge
            font.weight: Font.Bold
            font.letterSpacing: 1
            wrapMode: Text.WrapAnywhere
        }
        AppTextField {
            objectName: "codeField"
            visible: !panel.loading && !panel.botCheck
            Layout.fillWidth: true
            label: "Güvenlik kodu"
            text: panel.security ? panel.security.code : ""
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: panel.security.code = text
        }

        Label {
            objectName: "siteKeyLine"
            visible: !panel.loading && panel.botCheck
            Layout.fillWidth: true
            text: "Turnstile etkin. Site key: " + (panel.security ? panel.security.siteKeyText : "-")
            color: Theme.dimText
            font.pixelSize: Theme.bodyMedium
            wrapMode: Text.WrapAnywhere
        }
        AppTextField {
            objectName: "botTokenField"
            visible: !panel.loading && panel.botCheck
            Layout.fillWidth: true
            label: "Turnstile token"
            text: panel.security ? panel.security.botToken : ""
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: panel.security.botToken = text
        }
    }
}
