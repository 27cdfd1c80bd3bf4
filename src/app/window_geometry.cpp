/*
 * Carries the window's rectangle and maximised flag from one run to the next through the key-value
 * store. The keeper restores first and only then follows the window's changes, remembering the
 * last rectangle seen in the normal state. It writes when the window is hidden and when the
 * application is about to quit.
 */
#include "window_geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace velkari {

namespace {
const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");
constexpr int kSmallest = 200; // a stored size below this is junk
constexpr double kMostlyVisible = 0.5;
} // namespace

std::optional<WindowGeometry> readWindowGeometry(const KeyValueStore &store)
{
    // A missing key gives an empty string, which splits into one part and fails the count check.
    const QStringList parts = store.get(kGeometry).value_or(QString()).split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] < kSmallest || values[3] < kSmallest)
        return std::nullopt;
    return WindowGeometry{QRect(values[0], values[1], values[2], values[3]),
                          store.get(kMaximized) == QStringLiteral("true")};
}

void writeWindowGeometry(KeyValueStore &store, const WindowGeometry &geometry)
{
    const QRect &r = geometry.normal;
    store.set(kGeometry, QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    store.set(kMaximized, geometry.maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens, const QRect &primary)
{
    // Multiplied as double, since stored sizes have no upper limit and an int product could
    // overflow.
    const double area = double(saved.width()) * saved.height();
    for (const QRect &screen : screens) {
        // Each screen is judged alone. On a 1920 wide screen, an 800 wide window at x=1700 shows
        // 220 columns (27%) and is moved; at x=1500 it shows 420 (52%) and stays, if its full
        // height fits.
        const QRect shown = saved.intersected(screen);
        // The title bar must be on the screen too, or the window cannot be moved.
        if (area > 0 && double(shown.width()) * shown.height() >= kMostlyVisible * area
            && screen.contains(QPoint(saved.center().x(), saved.top())))
            return saved;
    }
    if (primary.isEmpty())
        return saved;
    // Each side is cut on its own: 2560x900 on a 1920x1040 screen becomes 1920x900.
    QRect placed(QPoint(), saved.size().boundedTo(primary.size()));
    placed.moveCenter(primary.center());
    return placed;
}

WindowGeometryKeeper::WindowGeometryKeeper(QWindow *window, std::shared_ptr<KeyValueStore> store, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(std::move(store))
{
    if (!m_window || !m_store)
        return;
    restore();
    // The maximised geometry is not the one to come back to: keep the last normal one.
    const auto track = [this] {
        if (m_window && m_window->windowStates() == Qt::WindowNoState)
            m_normal = m_window->geometry();
    };
    connect(m_window, &QWindow::xChanged, this, track);
    connect(m_window, &QWindow::yChanged, this, track);
    connect(m_window, &QWindow::widthChanged, this, track);
    connect(m_window, &QWindow::heightChanged, this, track);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowGeometryKeeper::save);
    // Closed to the tray, the process may end with the session rather than through a quit.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            save();
    });
}

void WindowGeometryKeeper::restore()
{
    // The window's own geometry is the fallback when nothing usable is stored.
    m_normal = m_window->geometry();
    const std::optional<WindowGeometry> saved = readWindowGeometry(*m_store);
    if (!saved)
        return;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    m_normal = placeOnScreens(saved->normal, screens, primary ? primary->availableGeometry() : QRect());
    // Set before maximising, so the window has a normal rectangle to return to.
    m_window->setGeometry(m_normal);
    if (saved->maximized)
        m_window->setWindowStates(Qt::WindowMaximized);
}

void WindowGeometryKeeper::save()
{
    if (!m_window || !m_store)
        return;
    if (m_window->windowStates() == Qt::WindowNoState)
        m_normal = m_window->geometry();
    // Leaves the stored values as they were rather than overwrite them with an empty rectangle.
    if (m_normal.isEmpty())
        return;
    // Tests the one bit, so a window both minimised and maximised is stored as maximised.
    writeWindowGeometry(*m_store, {m_normal, bool(m_window->windowStates() & Qt::WindowMaximized)});
}

} // namespace velkari
