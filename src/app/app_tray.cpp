/*
 * Shows the unread total on a tray icon and turns clicks and menu choices into signals for the
 * owner to act on. Each dashboard change runs followUnread, which compares the total with the last
 * one shown and, if it differs, renews the tooltip and paints a new badge over the unmarked base
 * picture. Visibility is separate and follows setWanted alone.
 */
#include "app_tray.h"

#include "controller/app_controller.h"

#include <QFont>
#include <QPainter>

namespace velkari {

namespace {
constexpr int kIconSize = 64;
const QColor kBadgeColor(0xD3, 0x2F, 0x2F);
} // namespace

AppTray::AppTray(VelkariController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_menu(std::make_unique<QMenu>())
{
    // If the picture cannot be loaded, m_base stays null and badgeImage paints on a plain coloured
    // square instead.
    m_base = QImage(QStringLiteral(":/qt/qml/Velkari/assets/icon.png"))
                 .scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_show = m_menu->addAction(QStringLiteral("Velkari'yi göster"));
    m_quit = m_menu->addAction(QStringLiteral("Çıkış"));
    connect(m_show, &QAction::triggered, this, &AppTray::showRequested);
    connect(m_quit, &QAction::triggered, this, &AppTray::quitRequested);
    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showRequested();
    });
    if (controller)
        connect(controller, &VelkariController::dashboardChanged, this, &AppTray::followUnread);
    // m_unread starts at -1, so this first call gets past the equality check and sets the icon and
    // tooltip even for a total of 0.
    followUnread();
}

AppTray::~AppTray()
{
    m_icon.hide();
    // m_menu is declared after m_icon and so destroyed before it; the icon must not be left
    // pointing to it.
    m_icon.setContextMenu(nullptr);
}

void AppTray::setWanted(bool wanted)
{
    m_wanted = wanted;
    m_icon.setVisible(wanted);
}

bool AppTray::holdsTheApp() const
{
    return m_wanted && m_icon.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void AppTray::followUnread()
{
    const qint64 unread = m_controller ? qMax<qint64>(0, m_controller->dashboard().unreadTotal()) : 0;
    // The dashboard may change without a new total; the badge is then not painted again.
    if (unread == m_unread)
        return;
    m_unread = unread;
    m_icon.setToolTip(toolTipFor(unread));
    m_icon.setIcon(QIcon(QPixmap::fromImage(badgeImage(m_base, unread))));
}

QString AppTray::toolTipFor(qint64 unread)
{
    if (unread <= 0)
        return QStringLiteral("Velkari");
    return QStringLiteral("Velkari: %1 okunmamış mesaj").arg(unread);
}

QImage AppTray::badgeImage(const QImage &base, qint64 unread)
{
    QImage image = base.isNull() ? QImage(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied) : base;
    if (base.isNull())
        image.fill(QColor(0xFF, 0x6A, 0x00));
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (unread <= 0)
        return image;
    const QString text = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
    const int side = image.width();
    // With a 64 pixel wide image the height is 36. "5" gives a width of 36, a circle; "12" gives
    // 36 + 16 = 52, and "99+" gives 36 + 24 = 60. qMin keeps longer shapes within the image.
    const int height = side * 9 / 16;
    const int width = qMin(side, text.size() > 1 ? height + side * text.size() / 8 : height);
    const QRect badge(side - width, 0, width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeColor);
    painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(height * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    return image;
}

} // namespace velkari
