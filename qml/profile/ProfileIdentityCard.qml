import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The signed-in user at the top of the profile page: the avatar (radius 34),
// the display label, the velkariCode as selectable text in the accent colour
// and, when present, the e-mail, dimmed.
AppCard {
    id: card
    property var user: null
    property url photoUrl

    readonly property string email: user && user.email ? String(user.email) : ""

    contentItem: RowLayout {
        spacing: 16
        RoundAvatar {
            objectName: "profileAvatar"
            Layout.margins: 16
            Layout.rightMargin: 0
            radius: 34
            photoUrl: card.photoUrl.toString()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 16
            spacing: 4
            Label {
                objectName: "profileName"
                Layout.fillWidth: true
                text: People.displayLabel(card.user)
                color: Theme.text
                elide: Text.ElideRight
                font.pixelSize: Theme.titleLarge
                font.weight: Theme.extraBold
            }
            TextEdit {
                objectName: "profileCode"
                Layout.fillWidth: true
                text: card.user ? String(card.user.velkariCode) : ""
                readOnly: true
                selectByMouse: true
                color: Theme.accent
                selectionColor: Theme.accent
                selectedTextColor: Theme.accentContent
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodyLarge
                font.weight: Font.Medium
            }
            Label {
                objectName: "profileEmail"
                Layout.fillWidth: true
                visible: card.email !== ""
                text: card.email
                color: Theme.dimText
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyMedium
            }
        }
    }
}
