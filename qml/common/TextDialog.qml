import QtQuick
import QtQuick.Controls
import Velkari

// One text field under a title: answered(text) for "Tamam" (the caller
// trims it), dismissed() for "Vazgeç" or any other way of closing.
AppDialog {
    id: dialog
    property string label
    readonly property alias text: field.text
    property bool _answered: false

    signal answered(string text)
    signal dismissed()

    function _accept() {
        _answered = true
        answered(field.text)
        close()
    }

    onClosed: if (!_answered) dismissed()

    contentItem: AppTextField {
        id: field
        objectName: "textField"
        focus: true
        label: dialog.label
        inputMethodHints: Qt.ImhNoPredictiveText
        onAccepted: dialog._accept()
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
            onClicked: dialog.close()
        }
        Button {
            objectName: "okButton"
            text: "Tamam"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            onClicked: dialog._accept()
        }
    }
}
