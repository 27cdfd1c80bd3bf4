import QtQuick
import QtQuick.Controls
import Velkari

// "Onay": answered(true) for "Onayla", answered(false) for "Vazgeç";
// dismissed() when closed any other way.
AppDialog {
    id: dialog
    property string message
    property bool _answered: false

    signal answered(bool value)
    signal dismissed()

    title: "Onay"

    function _answer(value) {
        _answered = true
        answered(value)
        close()
    }

    onClosed: if (!_answered) dismissed()

    contentItem: Label {
        text: dialog.message
        color: Theme.dimText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyMedium
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: Item { }
        Button {
            objectName: "cancelButton"
            text: "Vazgeç"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            onClicked: dialog._answer(false)
        }
        Button {
            objectName: "confirmButton"
            text: "Onayla"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            onClicked: dialog._answer(true)
        }
    }
}
