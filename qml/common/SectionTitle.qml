import QtQuick
import QtQuick.Controls
import Velkari

// A section heading: medium title, extra-bold.
Label {
    property string title
    text: title
    color: Theme.text
    elide: Text.ElideRight
    font.pixelSize: Theme.titleMedium
    font.weight: Theme.extraBold
}
