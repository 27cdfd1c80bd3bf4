import QtQuick
import QtQuick.Controls
import Velkari

// A modal dialog in the theme: panel fill, 1 px border, radius 8, centred in
// the window; tapping outside or Escape dismisses it. It takes the keyboard the
// moment it shows: a dialog with a field marks that field `focus: true`.
Dialog {
    id: dialog
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Without it the field would only get the focus once the opening animation
    // ends (keys typed meanwhile went to the form behind), and a dialog closing
    // while this one opens would hand the focus back to that form.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(420, parent ? parent.width - 48 : 420)
    padding: 24
    topPadding: 8

    // The style's dark theme dims with a light veil; the app dims with black.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: Theme.borderWidth
        border.color: Theme.controlBorder
    }

    header: Label {
        text: dialog.title
        visible: text !== ""
        color: Theme.text
        elide: Text.ElideRight
        padding: 24
        bottomPadding: 8
        font.pixelSize: Theme.titleLarge
    }
}
