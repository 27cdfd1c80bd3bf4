import QtQuick
import QtQuick.Controls
import Velkari
import Velkari.Screens

// Asked once on a machine, after the first sign-in: "Masaüstü bildirimleri
// açılsın mı?". "Bildirimleri aç" (the default, Enter) turns them on; "Şimdi
// değil", Escape or a click outside leaves them off. Either way it is not
// asked again; the switch stays under "Ayarlar".
AppDialog {
    id: dialog
    required property UserPreferences preferences
    property bool _answered: false

    objectName: "notificationOfferDialog"
    title: "Masaüstü bildirimleri açılsın mı?"
    Accessible.role: Accessible.Dialog
    Accessible.name: title
    Accessible.description: message.text

    function _answer(on) {
        if (_answered)
            return
        _answered = true
        preferences.answerDesktopNotificationsOffer(on)
        close()
    }

    onClosed: _answer(false)
    onOpened: acceptButton.forceActiveFocus(Qt.TabFocusReason)

    contentItem: Label {
        id: message
        text: "Velkari penceresi önde değilken gelen mesajları ve aramaları masaüstü bildirimiyle haber verelim. "
              + "Bunu istediğin zaman Profil sayfasındaki Ayarlar'dan değiştirebilirsin."
        color: Theme.dimText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: Item { }
        Button {
            id: laterButton
            objectName: "laterButton"
            text: "Şimdi değil"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: "Şimdi değil, bildirimler kapalı kalsın"
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            KeyNavigation.right: acceptButton
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog._answer(false)
            FocusRing { control: laterButton }
        }
        Button {
            id: acceptButton
            objectName: "acceptButton"
            text: "Bildirimleri aç"
            highlighted: true
            font.capitalization: Font.MixedCase
            // Black on the accent: white there stays under 3:1.
            contentItem: Label {
                text: acceptButton.text
                font: acceptButton.font
                color: Theme.accentContent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Accessible.name: "Bildirimleri aç"
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            KeyNavigation.left: laterButton
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog._answer(true)
            FocusRing { control: acceptButton }
        }
    }
}
