import QtQuick
import Velkari.Screens
import Velkari

// The dialogs behind Prompts: give a screen state `prompts: PromptsHost { host: page }`.
// Dialogs open over `host`'s window and go away with it; snacks go to the
// snack host above `host`. Every request is answered exactly once: with the
// user's answer, or as dismissed when its dialog closes without one or is
// destroyed with the page.
DialogPrompts {
    id: prompts
    property Item host: null
    // The dialogs of this host that are open now.
    readonly property var openDialogs: _open
    property var _open: []

    // Opens `dialog` and ties `reply` to it; the returned settle(accepted, value)
    // answers the reply once. A dialog that goes away unanswered dismisses it.
    // Popup dialogs are destroyed once closed.
    function _present(dialog, reply) {
        const state = { settled: false, gone: false }
        const settle = (accepted, value) => {
            if (state.settled)
                return
            state.settled = true
            _open = _open.filter(d => d !== dialog)
            if (accepted)
                reply.accept(value)
            else
                reply.dismiss()
        }
        _open = _open.concat([dialog])
        dialog.Component.destruction.connect(() => {
            state.gone = true
            settle(false)
        })
        if (dialog.closed !== undefined)
            dialog.closed.connect(() => { if (!state.gone) dialog.destroy() })
        dialog.open()
        return settle
    }

    function _create(component, properties, reply) {
        if (!host) {
            console.log("Dialog skipped: no host item")
            reply.dismiss()
            return null
        }
        return component.createObject(host, properties)
    }

    onConfirmRequested: (reply, message) => {
        const dialog = _create(confirmComponent, { message: message }, reply)
        if (!dialog)
            return
        const settle = _present(dialog, reply)
        dialog.answered.connect(value => settle(true, value))
        dialog.dismissed.connect(() => settle(false))
    }

    onTextRequested: (reply, label, title) => {
        const dialog = _create(textComponent, { label: label, title: title }, reply)
        if (!dialog)
            return
        const settle = _present(dialog, reply)
        dialog.answered.connect(text => settle(true, text))
        dialog.dismissed.connect(() => settle(false))
    }

    onFormRequested: (reply, title, highlight, fields, acceptLabel) => {
        const dialog = _create(formComponent, { title: title, highlight: highlight, fields: fields,
                                                acceptLabel: acceptLabel }, reply)
        if (!dialog)
            return
        const settle = _present(dialog, reply)
        dialog.answered.connect(entries => settle(true, entries))
        dialog.dismissed.connect(() => settle(false))
    }

    onOpenFileRequested: (reply, kind) => {
        const filters = kind === Prompts.Image ? ["Resimler (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
                      : kind === Prompts.Audio ? ["Ses dosyaları (*.mp3 *.wav *.ogg *.opus *.m4a *.aac *.flac)"]
                      : []
        const dialog = _create(_filePicker(), { nameFilters: filters }, reply)
        if (!dialog)
            return
        const settle = _present(dialog, reply)
        dialog.accepted.connect(() => { settle(true, dialog.selectedFile); dialog.destroy() })
        dialog.rejected.connect(() => { settle(false); dialog.destroy() })
    }

    onSaveFileRequested: (reply, suggestedFile) => {
        const dialog = _create(_filePicker(), { saving: true, selectedFile: suggestedFile }, reply)
        if (!dialog)
            return
        const settle = _present(dialog, reply)
        dialog.accepted.connect(() => { settle(true, dialog.selectedFile); dialog.destroy() })
        dialog.rejected.connect(() => { settle(false); dialog.destroy() })
    }

    onSnackRequested: (message, isError) => AppSnack.show(host, message, isError)

    readonly property Component confirmComponent: Component { ConfirmDialog { } }
    readonly property Component textComponent: Component { TextDialog { } }
    readonly property Component formComponent: Component { FormDialog { } }
    // Compiled on the first file request (see FilePicker.qml).
    property Component _filePickerComponent: null
    function _filePicker() {
        if (!_filePickerComponent)
            _filePickerComponent = Qt.createComponent("FilePicker.qml")
        return _filePickerComponent
    }
}
