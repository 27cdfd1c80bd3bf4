import QtQml
import Velkari

// One destination of the home shell.
QtObject {
    property string icon
    property string selectedIcon
    property string label
    property Component page: null
}
