import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// The composer's picked file: its name and a remove button; while the message
// with it is sent, a thin progress bar, the percentage and a cancel button
// (offered until the last byte is out).
ColumnLayout {
    id: strip

    property var composerState: null
    readonly property bool uploading: !!composerState && composerState.uploading

    visible: !!composerState && (composerState.hasPickedFile || uploading)
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Icon { name: "attach_file"; color: Theme.dimText; size: 20 }
        Label {
            objectName: "pickedName"
            Layout.fillWidth: true
            text: strip.composerState ? strip.composerState.pickedFileName : ""
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            objectName: "uploadPercent"
            visible: strip.uploading
            // Turkish writes the sign first.
            text: "%" + (strip.composerState ? strip.composerState.uploadPercent : 0)
            color: Theme.dimText
            font.pixelSize: Theme.bodySmall
        }
        ToolButton {
            objectName: "cancelUpload"
            visible: strip.uploading
            enabled: strip.composerState && strip.composerState.canCancelUpload
            Accessible.name: "Gönderimi iptal et"
            ToolTip.visible: hovered
            ToolTip.text: "Gönderimi iptal et"
            ToolTip.delay: 500
            contentItem: Icon { name: "close"; size: 20; opacity: parent.enabled ? 1 : 0.38 }
            onClicked: strip.composerState.cancelUpload()
        }
        ToolButton {
            objectName: "removePicked"
            visible: !strip.uploading
            Accessible.name: "Dosyayı kaldır"
            contentItem: Icon { name: "close"; size: 20 }
            onClicked: strip.composerState.removePickedFile()
        }
    }

    // Thin, as the list's loading bar; the Material bar is too heavy here.
    Rectangle {
        objectName: "uploadBar"
        Layout.fillWidth: true
        Layout.leftMargin: 28
        visible: strip.uploading
        implicitHeight: 3
        radius: 1.5
        color: Theme.border
        Rectangle {
            width: parent.width * (strip.composerState ? strip.composerState.uploadPercent : 0) / 100
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
}
