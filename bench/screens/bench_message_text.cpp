// What the selectable message text costs per bubble: the same 200 texts as
// the read-only Label the bubble had before and as the read-only TextEdit with
// the rich text of MessageText it has now (one in five with a link), built in
// a window with the bubble's font, to the frame that shows them. Runs
// alternate; figures are printed, never judged. (What 200 texts keep in
// memory drowns in the allocator's own noise here, so it is not shown.)
#include "frame_probe.h"
#include "qml_setup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>

using namespace velkari::bench;

namespace {

constexpr int kRows = 200;
constexpr int kRuns = 7;

const char kWindow[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velkari
import Velkari.Screens
ApplicationWindow {
    id: window
    width: 620; height: 900; visible: true
    Material.theme: Material.Dark
    property int kind: 0    // 0: nothing, 1: Label, 2: TextEdit
    function textOf(i) {
        return "Mesaj " + i + ": bugün ne yapıyoruz, akşam görüşelim mi?"
             + (i % 5 === 0 ? " https://ornek.com/yol/" + i : "")
    }
    Column {
        width: 560
        Repeater {
            model: window.kind === 0 ? 0 : 200
            delegate: window.kind === 1 ? labelRow : editRow
        }
    }
    Component {
        id: labelRow
        Label {
            required property int index
            width: 560; text: window.textOf(index); textFormat: Text.PlainText
            wrapMode: Text.Wrap; color: Theme.text; font.pixelSize: 15
        }
    }
    Component {
        id: editRow
        TextEdit {
            required property int index
            width: 560; text: MessageText.richText(window.textOf(index), Theme.accent)
            textFormat: TextEdit.RichText; readOnly: true; selectByMouse: true
            wrapMode: TextEdit.Wrap; color: Theme.text; font.family: Theme.fontFamily; font.pixelSize: 15
        }
    }
}
)";

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    velkari::setUpQmlEngine(engine);
    engine.loadData(kWindow);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        qFatal("the window did not load");
    FrameProbe probe(window);
    probe.waitFrameAfter(probe.mark());

    QList<double> frameMs[3];
    for (int run = 0; run < kRuns; ++run) {
        for (int kind : {1, 2}) {
            window->setProperty("kind", 0);
            probe.waitFrameAfter(probe.mark());
            const qint64 start = FrameProbe::nowNs();
            window->setProperty("kind", kind);
            const FrameProbe::Frame frame = probe.waitFrameAfter(probe.mark());
            frameMs[kind] << (frame.swappedNs - start) / 1e6;
        }
    }
    window->setProperty("kind", 0);

    std::printf("message text, %d bubbles built to their frame (median of %d alternating runs)\n", kRows, kRuns);
    const char *names[3] = {"", "read-only Label (plain text)", "read-only TextEdit (rich text, selectable)"};
    for (int kind : {1, 2})
        std::printf("  %-44s %8.2f ms  %6.1f us per bubble\n", names[kind], median(frameMs[kind]),
                    1000 * median(frameMs[kind]) / kRows);
    std::printf("  selectable text costs %.1f us more per bubble\n",
                1000 * (median(frameMs[2]) - median(frameMs[1])) / kRows);
    return 0;
}
