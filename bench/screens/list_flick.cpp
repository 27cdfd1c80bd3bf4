#include "list_flick.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace velkari::bench {

namespace {
double prop(QQuickItem *item, const char *name)
{
    return item->property(name).toDouble();
}

// Where the view stands after `step` of `frames`: the content height of a list
// with rows of different heights is an estimate that grows as rows are seen,
// so it is read again at every step.
double positionAt(QQuickItem *list, int step, int frames, FlickDirection direction)
{
    const double start = prop(list, "originY") - prop(list, "topMargin");
    const double end
        = prop(list, "originY") + prop(list, "contentHeight") + prop(list, "bottomMargin") - prop(list, "height");
    const double fraction = direction == FlickDirection::Down ? double(step) / frames : 1.0 - double(step) / frames;
    return start + (std::max(start, end) - start) * fraction;
}
} // namespace

QList<FrameProbe::Frame> flickThrough(QQuickItem *list, FrameProbe &probe, int frames, FlickDirection direction)
{
    QQuickWindow *window = list->window();
    list->setProperty("contentY", positionAt(list, 0, frames, direction));
    probe.waitFrameAfter(probe.mark());
    const qint64 started = FrameProbe::nowNs();
    int step = 0;
    bool done = false;
    // Queued from the render thread: the next step goes in once this frame is out.
    const QMetaObject::Connection next = QObject::connect(window, &QQuickWindow::frameSwapped, list, [&] {
        if (done)
            return;
        if (++step > frames) {
            done = true;
            return;
        }
        list->setProperty("contentY", positionAt(list, step, frames, direction));
    });
    window->update();
    list->setProperty("contentY",
                      positionAt(list, 0, frames, direction) + (direction == FlickDirection::Down ? 1 : -1));
    spinUntil([&] { return done; }, 600000);
    QObject::disconnect(next);
    return probe.framesSince(started);
}

int middleRow(QQuickItem *list)
{
    int row = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                              Q_ARG(qreal, prop(list, "contentY") + list->height() / 2));
    return row;
}

} // namespace velkari::bench
