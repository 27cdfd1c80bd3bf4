import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari
import Velkari.Screens

// "Ses aygıtları": the microphone and the speaker of calls started from now
// on, each "Sistem varsayılanı" or one of the system's devices.
ColumnLayout {
    id: boxes
    property UserPreferences preferences: null
    property QtObject voice: null

    spacing: 8

    Label {
        Layout.fillWidth: true
        text: "Ses aygıtları"
        color: Theme.dimText
        font.pixelSize: Theme.bodyMedium
    }
    DeviceBox {
        objectName: "inputDeviceBox"
        label: "Mikrofon"
        model: boxes.voice ? boxes.voice.inputs : []
        chosen: boxes.preferences ? boxes.preferences.inputDevice : ""
        onActivated: boxes.preferences.inputDevice = currentValue
    }
    DeviceBox {
        objectName: "outputDeviceBox"
        label: "Hoparlör"
        model: boxes.voice ? boxes.voice.outputs : []
        chosen: boxes.preferences ? boxes.preferences.outputDevice : ""
        onActivated: boxes.preferences.outputDevice = currentValue
    }

    component DeviceBox: LabeledComboBox {
        property string chosen
        Layout.fillWidth: true
        textRole: "name"
        valueRole: "id"
        // The list may arrive after the choice: follow both.
        currentIndex: {
            const list = model || []
            for (let i = 0; i < list.length; ++i) {
                if (list[i].id === chosen)
                    return i
            }
            return 0
        }
    }
}
