import QtQuick
import QtQuick.Controls
import Velkari

// An error message shown in place, in red.
Label {
    property string message
    text: message
    color: Theme.errorText
    wrapMode: Text.Wrap
    font.pixelSize: Theme.bodyMedium
}
