import QtQuick
import Velkari

// The keyboard focus ring: 2 px in the focus colour around `control` (just
// outside it by `outset`), shown only while the keyboard gave it the focus.
// Put it inside the control (or its background).
Rectangle {
    id: ring
    property Item control: parent
    property real outset: 2
    property real controlRadius: Theme.radius

    anchors.fill: parent
    anchors.margins: -outset
    radius: controlRadius + outset
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: !!control && !!control.visualFocus
    z: 10
}
