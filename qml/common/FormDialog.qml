import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// A few text fields under a title, with an optional highlighted line above
// them: answered(entries) for the accepting button (entries exactly as
// typed), dismissed() for "Vazgeç" or any other way of closing.
AppDialog {
    id: dialog
    property string highlight
    // One {label, hidden} per field.
    property var fields: []
    property string acceptLabel: "Tamam"
    property bool _answered: false

    signal answered(var entries)
    signal dismissed()

    function entries() {
        const values = []
        for (let i = 0; i < repeater.count; ++i)
            values.push(repeater.itemAt(i).text)
        return values
    }

    function _accept() {
        _answered = true
        answered(entries())
        close()
    }

    onClosed: if (!_answered) dismissed()

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            objectName: "highlight"
            visible: dialog.highlight !== ""
            text: dialog.highlight
            color: Theme.accent
            font.pixelSize: Theme.titleMedium
            font.weight: Theme.extraBold
            Layout.fillWidth: true
            wrapMode: Text.WrapAnywhere
        }
        Repeater {
            id: repeater
            model: dialog.fields
            AppTextField {
                objectName: "field" + index
                focus: index === 0
                Layout.fillWidth: true
                label: modelData.label
                echoMode: modelData.hidden ? TextInput.Password : TextInput.Normal
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: {
                    if (index + 1 < repeater.count)
                        repeater.itemAt(index + 1).forceActiveFocus()
                    else
                        dialog._accept()
                }
            }
        }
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
            text: dialog.acceptLabel
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            onClicked: dialog._accept()
        }
    }
}
