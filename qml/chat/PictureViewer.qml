import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// A message's picture large over the window: fitted to it at first, zoomed
// with the wheel, Ctrl+plus and Ctrl+minus (Ctrl+0 fits again), dragged to
// pan while zoomed. Escape, "Kapat" or a click beside the picture closes it;
// "Kaydet" saves it through the page's save flow. The picture comes through
// the shared PictureLoader at the size shown, and at two or four times that
// once zoomed past it. Give it the window's overlay as parent.
Popup {
    id: viewer
    objectName: "pictureViewer"

    property var messageId: null
    property string source
    property string title
    property var saveAction: null       // function(messageId) returning an Operation
    property real zoom: 1
    readonly property real maxZoom: 8
    readonly property alias picture: picture
    readonly property alias flick: flick

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    // Not modal, yet covering the window and taking every press: Qt 6.4's
    // overlay hands a modal popup's wheel events to the items below it,
    // which drops them.
    modal: false
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modeless: Rectangle { color: Qt.rgba(0, 0, 0, 0.88) }
    background: MouseArea {
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    function show(id, source, title) {
        messageId = id
        viewer.title = title
        zoom = 1
        viewer.source = source
        open()
    }

    // Zooms about the middle of what is in view.
    function zoomTo(value) {
        const next = Math.max(1, Math.min(maxZoom, value))
        if (next === zoom)
            return
        const cx = (flick.contentX + flick.width / 2) / Math.max(1, flick.contentWidth)
        const cy = (flick.contentY + flick.height / 2) / Math.max(1, flick.contentHeight)
        zoom = next
        flick.contentX = Math.max(0, Math.min(cx * flick.contentWidth - flick.width / 2, flick.contentWidth - flick.width))
        flick.contentY = Math.max(0, Math.min(cy * flick.contentHeight - flick.height / 2, flick.contentHeight - flick.height))
    }
    function zoomIn() { zoomTo(zoom * 1.25) }
    function zoomOut() { zoomTo(zoom / 1.25) }

    // The big picture goes with the viewer.
    onClosed: source = ""

    contentItem: Item {
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: viewer.title !== "" ? viewer.title : "Resim"

        Keys.onPressed: event => {
            if (!(event.modifiers & Qt.ControlModifier))
                return
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
                viewer.zoomIn()
                event.accepted = true
            } else if (event.key === Qt.Key_Minus) {
                viewer.zoomOut()
                event.accepted = true
            } else if (event.key === Qt.Key_0) {
                viewer.zoomTo(1)
                event.accepted = true
            }
        }

        RowLayout {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 4

            Label {
                objectName: "viewerTitle"
                Layout.fillWidth: true
                text: viewer.title
                color: Theme.text
                elide: Text.ElideMiddle
                font.pixelSize: Theme.titleMedium
            }
            AsyncIconButton {
                objectName: "zoomOutButton"
                iconName: "zoom_out"
                tooltip: "Uzaklaştır"
                task: viewer.zoom > 1 ? () => viewer.zoomOut() : null
            }
            Label {
                objectName: "zoomLabel"
                text: Math.round(viewer.zoom * 100) + "%"
                color: Theme.dimText
                font.pixelSize: Theme.bodySmall
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignHCenter
            }
            AsyncIconButton {
                objectName: "zoomInButton"
                iconName: "zoom_in"
                tooltip: "Yakınlaştır"
                task: viewer.zoom < viewer.maxZoom ? () => viewer.zoomIn() : null
            }
            AsyncButton {
                objectName: "viewerSaveButton"
                label: "Kaydet"
                iconName: "download"
                variant: AsyncButton.Outlined
                task: typeof viewer.saveAction === "function" ? () => viewer.saveAction(viewer.messageId) : null
            }
            AsyncIconButton {
                objectName: "viewerCloseButton"
                iconName: "close"
                tooltip: "Kapat"
                task: () => viewer.close()
            }
        }

        Flickable {
            id: flick
            objectName: "viewerFlick"
            anchors.fill: parent
            anchors.topMargin: bar.height + 24
            anchors.margins: 24
            contentWidth: Math.max(width, picture.width)
            contentHeight: Math.max(height, picture.height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Dragging pans a zoomed picture.
            interactive: viewer.zoom > 1

            NetworkPicture {
                id: picture
                objectName: "viewerPicture"
                fitsBox: true
                cornerRadius: 0
                source: viewer.source
                maxWidth: flick.width
                displayHeight: flick.height
                detail: viewer.zoom <= 1 ? 1 : viewer.zoom <= 2 ? 2 : 4
                width: implicitWidth * viewer.zoom
                height: implicitHeight * viewer.zoom
                x: (flick.contentWidth - width) / 2
                y: (flick.contentHeight - height) / 2
            }

            // A click beside the picture closes the viewer.
            TapHandler {
                onTapped: (eventPoint, button) => {
                    const at = flick.contentItem.mapFromItem(flick, eventPoint.position.x, eventPoint.position.y)
                    if (!picture.contains(picture.mapFromItem(flick.contentItem, at.x, at.y)))
                        viewer.close()
                }
            }
        }

        // Over the picture: the wheel zooms, at any zoom (the flickable would
        // take it for scrolling once zoomed). Presses pass through.
        MouseArea {
            anchors.fill: flick
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                if (wheel.angleDelta.y > 0)
                    viewer.zoomIn()
                else if (wheel.angleDelta.y < 0)
                    viewer.zoomOut()
                wheel.accepted = true
            }
        }

        Spinner {
            anchors.centerIn: flick
            width: 36
            height: 36
            strokeWidth: 3
            visible: picture.status === NetworkPicture.Loading && picture.width <= 1
        }
        Label {
            objectName: "viewerError"
            anchors.centerIn: flick
            visible: picture.status === NetworkPicture.Error
            text: "Resim yüklenemedi."
            color: Theme.dimText
        }
    }
}
