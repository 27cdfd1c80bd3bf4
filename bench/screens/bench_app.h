#pragma once
// The application as the user runs it, in one window: its own composition
// (AppServices), its real root view, signed in through the controller.
#include "app/app_services.h"

#include <QQmlApplicationEngine>
#include <functional>
#include <memory>

class QNetworkReply;
class QQuickWindow;

namespace velkari::bench {

class BenchApp {
public:
    explicit BenchApp(const QUrl &baseUrl);
    ~BenchApp();

    QQuickWindow *window() const { return m_window; }
    QObject *root() const { return m_root; }
    VelkariController *controller() const { return m_services->controller.get(); }
    VelkariApi *api() const { return m_services->api.get(); }

    // Signs in and waits until the dashboard page is on screen.
    void signIn(const QString &email, const QString &password);
    // Called on the GUI thread as each answer has arrived whole, before the
    // client's own code sees it.
    void onAnswer(std::function<void(QNetworkReply *)> handler);

private:
    // Declared first, destroyed last: the view binds to it.
    std::unique_ptr<AppServices> m_services;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
};

} // namespace velkari::bench
