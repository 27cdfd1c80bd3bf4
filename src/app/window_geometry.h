#pragma once
// The main window's size, place and maximised state, kept per profile and
// brought back at the next start, always on a screen that is there now.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <memory>
#include <optional>

#include "api/key_value_store.h"

namespace velkari {

struct WindowGeometry {
    QRect normal; // the size and place when neither maximised nor minimised
    bool maximized = false;
    bool operator==(const WindowGeometry &) const = default;
};

std::optional<WindowGeometry> readWindowGeometry(const KeyValueStore &store);
void writeWindowGeometry(KeyValueStore &store, const WindowGeometry &geometry);

// `saved` where it is still mostly on one of the `screens` (available areas);
// otherwise its size, cut to the primary screen, centred there. A screen
// unplugged since, or a changed resolution, never leaves the window unreachable.
QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens, const QRect &primary);

// Restores the stored geometry into `window` and stores it again when the
// application quits.
class WindowGeometryKeeper : public QObject {
    Q_OBJECT
public:
    WindowGeometryKeeper(QWindow *window, std::shared_ptr<KeyValueStore> store, QObject *parent = nullptr);

    void save();

private:
    void restore();

    QPointer<QWindow> m_window;
    std::shared_ptr<KeyValueStore> m_store;
    QRect m_normal;
};

} // namespace velkari
