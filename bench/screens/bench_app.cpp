/*
 * Mounts the application's root view over in-memory storage and drives it by spinning the event
 * loop until a state is reached. The constructor starts the bootstrap without waiting, so signIn
 * first waits for its end and then works the sign-in panel. A step that fails ends the process
 * through qFatal, so callers get no error to check.
 */
#include "bench_app.h"

#include "dashboard_page_state.h"
#include "frame_probe.h"
#include "models/ignore_future.h"
#include "login_panel_state.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>

namespace velkari::bench {

BenchApp::BenchApp(const QUrl &baseUrl)
{
    m_services = std::make_unique<AppServices>(std::make_shared<MemoryKeyValueStore>(), baseUrl,
                                               std::make_shared<FixedKeySource>(QByteArray(32, 'b')));
    m_root = mountScreens(m_engine, controller());
    m_window = qobject_cast<QQuickWindow *>(m_root);
    if (!m_window)
        qFatal("the root view did not load");
    ignoreFuture(controller()->bootstrap(), QStringLiteral("Bootstrap skipped"));
}

BenchApp::~BenchApp() = default;

void BenchApp::signIn(const QString &email, const QString &password)
{
    if (!spinUntil([this] { return !controller()->loading(); }))
        qFatal("bootstrap did not end");
    // Through the sign-in panel, with the challenge it shows (a second
    // challenge asked for meanwhile would replace it).
    LoginPanelState *panel = nullptr;
    // The panel is looked up again on each pass, since it may not exist yet when the wait begins.
    const bool ready = spinUntil([&] {
        panel = m_root->findChild<LoginPanelState *>();
        return panel && !panel->security()->loading() && panel->security()->hasChallenge();
    });
    if (!ready)
        qFatal("the sign-in panel did not show its challenge");
    panel->setEmail(email);
    panel->setPassword(password);
    // The challenge's own text is handed back as the typed answer.
    panel->security()->setCode(panel->security()->codeText());
    test::runTask(panel->loginFlow());
    if (!controller()->signedIn())
        qFatal("sign-in failed");
    const bool shown = spinUntil([this] {
        auto *page = m_root->findChild<DashboardPageState *>();
        return page && page->rows()->count() > 0;
    });
    if (!shown)
        qFatal("the dashboard page did not show");
}

void BenchApp::onAnswer(std::function<void(QNetworkReply *)> handler)
{
    auto *manager = api()->findChild<QNetworkAccessManager *>();
    if (!manager)
        qFatal("no network access manager");
    // The manager is also the context object, so the connection ends with it. Each call adds one
    // more handler and replaces none.
    QObject::connect(manager, &QNetworkAccessManager::finished, manager, std::move(handler));
}

} // namespace velkari::bench
