#pragma once
// The tray icon: the unread total as its tooltip and as a badge on the icon,
// a click or "Velkari'yi göster" to bring the window back, "Çıkış" to quit.
// It is shown only while `wanted` (one of the desktop preferences is on).
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

namespace velkari {

class VelkariController;

class AppTray : public QObject {
    Q_OBJECT
public:
    explicit AppTray(VelkariController *controller, QObject *parent = nullptr);
    ~AppTray() override;

    QSystemTrayIcon *icon() { return &m_icon; }
    QMenu *menu() { return m_menu.get(); }
    QAction *showAction() const { return m_show; }
    QAction *quitAction() const { return m_quit; }

    void setWanted(bool wanted);
    bool wanted() const { return m_wanted; }
    // Shown and the desktop has a tray to show it in: closing may hide the window.
    bool holdsTheApp() const;
    qint64 unreadTotal() const { return m_unread; }

    // "Velkari", or "Velkari: 3 okunmamış mesaj".
    static QString toolTipFor(qint64 unread);
    // `base` with the total in a round badge at its top right ("99+" above 99); `base` alone at 0.
    static QImage badgeImage(const QImage &base, qint64 unread);

signals:
    void showRequested();
    void quitRequested();

private:
    void followUnread();

    QPointer<VelkariController> m_controller;
    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_show = nullptr;
    QAction *m_quit = nullptr;
    QImage m_base;
    qint64 m_unread = -1;
    bool m_wanted = false;
};

} // namespace velkari
