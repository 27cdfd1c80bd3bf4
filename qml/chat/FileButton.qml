import QtQuick
import Velkari

// The download button of an attachment: its file name, else its type, else
// "Dosya eki"; busy while the file is saved.
AsyncButton {
    variant: AsyncButton.Outlined
    iconName: "download"
}
