import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari.Screens
import Velkari

// "Yeni grup": the name and an optional photo. "Oluştur" runs the page
// state's creation, which closes the dialog once the group exists; a failure
// leaves it open with its entries. The dialog goes away once closed.
AppDialog {
    id: dialog
    property DashboardPageState pageState: null
    property Prompts prompts: null
    readonly property alias draft: draft

    title: "Yeni grup"

    NewGroupDraft {
        id: draft
        prompts: dialog.prompts
        onFinished: dialog.close()
    }

    onOpened: nameField.forceActiveFocus()
    onClosed: {
        draft.dismiss()
        dialog.destroy()
    }

    contentItem: ColumnLayout {
        spacing: 12
        AppTextField {
            id: nameField
            objectName: "groupNameField"
            Layout.fillWidth: true
            label: "Grup adı"
            text: draft.name
            onTextEdited: draft.name = text
            onAccepted: createButton.clicked()
        }
        AsyncButton {
            objectName: "photoButton"
            Layout.fillWidth: true
            variant: AsyncButton.Outlined
            iconName: "image"
            label: draft.photoName !== "" ? draft.photoName : "Fotoğraf seç"
            task: () => draft.pickPhoto()
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: Item { }
        spacing: 8
        Button {
            objectName: "cancelButton"
            text: "Vazgeç"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            onClicked: dialog.close()
        }
        AsyncButton {
            id: createButton
            objectName: "createButton"
            variant: AsyncButton.Filled
            iconName: "done"
            label: "Oluştur"
            DialogButtonBox.buttonRole: DialogButtonBox.InvalidRole
            task: dialog.pageState ? () => dialog.pageState.createGroup(draft) : null
        }
    }
}
