import QtQuick
import Velkari
import Velkari.Screens

// A message's attachment: a picture preview 220 px high (the width follows
// the picture, capped by the bubble) for pictures with a mediaUrl, else the
// file button. A preview that cannot be loaded gives way to the file button.
// A click on a preview opens the picture viewer.
Item {
    id: attachment

    property var messageId
    property bool isImage: false
    property string mediaUrl
    property string downloadUrl
    property string fileLabel
    property real maxWidth: 520
    property var saveAction: null
    property var viewAction: null       // function(messageId, mediaUrl, label): opens the viewer
    property bool pictures: true

    readonly property bool previewWanted: pictures && isImage && mediaUrl !== ""
    readonly property bool showsPreview: previewWanted && picture.status !== NetworkPicture.Error

    implicitWidth: showsPreview ? picture.implicitWidth : fileButton.implicitWidth
    implicitHeight: showsPreview ? picture.implicitHeight : fileButton.implicitHeight

    NetworkPicture {
        id: picture
        objectName: "picturePreview"
        visible: attachment.showsPreview
        width: implicitWidth
        height: implicitHeight
        displayHeight: 220
        maxWidth: attachment.maxWidth
        cornerRadius: 8
        source: attachment.previewWanted ? attachment.mediaUrl : ""
        Accessible.role: Accessible.Button
        Accessible.name: "Resmi aç: " + attachment.fileLabel

        TapHandler {
            enabled: typeof attachment.viewAction === "function"
            onTapped: attachment.viewAction(attachment.messageId, attachment.mediaUrl, attachment.fileLabel)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06)
            visible: picture.status === NetworkPicture.Loading
        }
    }

    FileButton {
        id: fileButton
        objectName: "fileButton"
        visible: !attachment.showsPreview
        width: Math.min(implicitWidth, attachment.maxWidth)
        label: attachment.fileLabel
        task: typeof attachment.saveAction === "function" ? () => attachment.saveAction(attachment.messageId) : null
    }
}
