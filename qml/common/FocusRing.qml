import QtQuick
import QtQuick.Templates as T
import Velkari

// The keyboard focus ring: 2 px in the focus colour around `control`, shown
// only while the keyboard gave it the focus. Put it inside the control (or its
// background). By default it stands `outset` outside the control with a gap of
// page colour between: white cannot reach 3:1 against the orange fill, so the
// ring never touches a filled control. Inside a panel (tiles) use outset 0.
Rectangle {
    id: ring
    // Any control of the style: the templates' type, which every styled control derives from.
    property T.Control control: null
    property real outset: 4
    property real controlRadius: Theme.radius

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -outset
    radius: controlRadius + outset
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: !!control && control.visualFocus
    z: 10
}
