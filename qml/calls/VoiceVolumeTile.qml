import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velkari

// One participant's row: a loudspeaker (crossed out when silent), the name,
// and a volume slider in steps of 20 % labelled "N%".
ItemDelegate {
    id: tile

    required property string code
    required property string name
    required property real volume
    required property bool audible
    required property string percent
    signal volumeMoved(string code, real volume)

    Accessible.name: name + ", ses " + percent
    focusPolicy: Qt.NoFocus
    padding: 0
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: false
    background: null

    contentItem: RowLayout {
        spacing: 12
        Icon {
            objectName: "speaker"
            name: tile.audible ? "volume_up" : "volume_off"
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: tile.name
                color: Theme.text
                elide: Text.ElideRight
                font.pixelSize: Theme.bodyLarge
            }
            RowLayout {
                Layout.fillWidth: true
                Slider {
                    id: slider
                    objectName: "volumeSlider"
                    Accessible.name: "Ses düzeyi: " + tile.name
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    stepSize: 0.2
                    snapMode: Slider.SnapAlways
                    value: tile.volume
                    onMoved: tile.volumeMoved(tile.code, value)
                    ToolTip.visible: pressed
                    ToolTip.text: tile.percent
                }
                Label {
                    objectName: "percent"
                    text: tile.percent
                    color: Theme.dimText
                    font.pixelSize: Theme.bodySmall
                    Layout.preferredWidth: 40
                    horizontalAlignment: Text.AlignRight
                }
            }
        }
    }
}
