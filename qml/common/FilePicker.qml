import QtQuick
import QtQuick.Dialogs

// The system's dialog for opening or saving a file. PromptsHost creates it by
// URL when a file is asked for: importing the dialogs loads three libraries
// that the sign-in screen and most sessions never need.
FileDialog {
    property bool saving: false
    fileMode: saving ? FileDialog.SaveFile : FileDialog.OpenFile
}
