// A week of use in one process: the client as the entry builds it (services,
// views, desktop side) in a real window under Xvfb, against the in-process
// development server with its demo accounts. The other users act through the
// driver below: Memo writes bursts and answers calls, Selin and Zeynep invite
// newcomers to their groups while those look at the dashboard. The rounds are
// in tst_soak.qml; VELKARI_SOAK_ROUNDS and VELKARI_SOAK_SECONDS say
// how many or for how long (one round when neither is set).
#include "api/http_client_factory.h"
#include "app/app_services.h"
#include "app/desktop_integration.h"
#include "app/error_hooks.h"
#include "dev_server.h"
#include "models/ignore_future.h"
#include "models/settings.h"
#include "qml_setup.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"
#include "voice/voice_call_service.h"
#include "window_keys.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QWindow>
#include <QtQuickTest>
#include <glib.h>
#include <vector>

namespace {

using velkari::test::runTask;

template <typename T> T run(QCoro::Task<T> task)
{
    return runTask(std::move(task), std::chrono::seconds(30));
}

// Another demo user with an API client and a hub connection of its own.
struct Other {
    std::unique_ptr<velkari::VelkariApi> api;
    std::unique_ptr<velkari::RealtimeService> realtime;
    QList<velkari::DirectCallSignal> direct;
};

class SoakDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
    Q_PROPERTY(QString password READ password CONSTANT)
    Q_PROPERTY(QUrl photoUrl READ photoUrl CONSTANT)
public:
    SoakDriver()
    {
        g_thread_pool_set_max_unused_threads(0);
        // Nothing listens there: no STUN request leaves the machine.
        velkari::Settings::setCurrent(velkari::Settings::current().withStunServers(
            QStringLiteral("stun:127.0.0.1:19302"), QStringLiteral("stun:127.0.0.1:19303")));
        velkari::devserver::DevServer::Options options;
        options.dataDir = m_data.path();
        options.seedDemo = true;
        options.demoPassword = QStringLiteral("demo-parola-1234");
        m_server = std::make_unique<velkari::devserver::DevServer>(options);
        QString error;
        if (!m_server->start(&error))
            qFatal("development server did not start: %s", qPrintable(error));
        m_services = std::make_unique<velkari::AppServices>(std::make_shared<velkari::MemoryKeyValueStore>(),
                                                            m_server->baseUrl(), keys());
        m_services->controller->setVoiceAudio(velkari::webrtc::AudioConfig::testTone(440));
        m_services->controller->preferences()->setDesktopNotifications(true);

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(255, 106, 0));
        QFile photo(m_files.filePath(QStringLiteral("yuz.png")));
        if (!photo.open(QIODevice::WriteOnly) || !image.save(&photo, "PNG"))
            qFatal("photo not written");
        m_memo = other(QStringLiteral("mehmet@velkari.test"));
        m_selin = other(QStringLiteral("superadmin@velkari.test"));
        m_zeynep = other(QStringLiteral("zeynep@velkari.test"));
        m_rounds = qEnvironmentVariableIntValue("VELKARI_SOAK_ROUNDS");
        m_seconds = qEnvironmentVariableIntValue("VELKARI_SOAK_SECONDS");
        if (m_rounds <= 0 && m_seconds <= 0)
            m_rounds = 1;
        m_clock.start();
    }
    ~SoakDriver() override
    {
        hangUp();
        m_desktop.reset();
        for (Other *o : {m_memo.get(), m_selin.get(), m_zeynep.get()})
            runTask(o->realtime->stop(), std::chrono::seconds(10));
        run(m_services->controller->endActiveVoiceCall());
        m_services.reset();
    }

    QObject *controller() const { return m_services->controller.get(); }
    QString password() const { return m_server->demoPassword(); }
    QUrl photoUrl() const { return QUrl::fromLocalFile(m_files.filePath(QStringLiteral("yuz.png"))); }
    // Whether round `round` (from 1) is to run: within VELKARI_SOAK_ROUNDS and
    // VELKARI_SOAK_SECONDS, whichever are set (one round when neither is).
    Q_INVOKABLE bool goOn(int round) const
    {
        const bool roundsLeft = m_rounds <= 0 || round <= m_rounds;
        const bool timeLeft = m_seconds <= 0 || m_clock.elapsed() < qint64(m_seconds) * 1000;
        return roundsLeft && timeLeft;
    }
    Q_INVOKABLE void finished(int rounds) const
    {
        qInfo().noquote() << QStringLiteral("figure: soak rounds %1 in %2 s, %3 findings")
                                 .arg(rounds)
                                 .arg(m_clock.elapsed() / 1000)
                                 .arg(m_findings);
    }
    // Something a user would notice that does not stop the round.
    Q_INVOKABLE void finding(const QString &line)
    {
        ++m_findings;
        qInfo().noquote() << "soak: finding:" << line;
    }

    // The desktop side over the test's window, as the entry joins it.
    Q_INVOKABLE void attach(QObject *window)
    {
        m_desktop.reset();
        m_desktop = std::make_unique<velkari::DesktopIntegration>(
            m_services->controller.get(), m_services->notifications.get(), qobject_cast<QWindow *>(window));
    }
    // The controller's start-up, as the entry starts it.
    Q_INVOKABLE void start()
    {
        velkari::ignoreFuture(m_services->controller->bootstrap(), QStringLiteral("Bootstrap skipped"));
    }
    Q_INVOKABLE QString confirmationToken(const QString &email) const
    {
        return m_server->latestOutboxToken(email, QStringLiteral("confirm-email")).value_or(QString());
    }
    // Selin and Zeynep each make a group and invite `code` to it.
    Q_INVOKABLE void inviteToTwoGroups(const QString &code, int round)
    {
        for (Other *o : {m_selin.get(), m_zeynep.get()}) {
            const velkari::ChatGroup group = run(o->api->createGroup(QStringLiteral("Kulüp %1").arg(round)));
            run(o->api->inviteToGroup(group.id(), code));
        }
    }
    // Memo writes `count` messages to Ayşe, one after another, as fast as the server takes them.
    Q_INVOKABLE void burstToAyse(int count, int round)
    {
        const qint64 memo = m_memo->api->currentUser()->id();
        if (m_ayseId == 0)
            m_ayseId = userId(QStringLiteral("ayse@velkari.test"));
        const qint64 ayse = m_ayseId;
        for (int i = 0; i < count; ++i)
            m_server->sendTextMessage(memo, ayse, QStringLiteral("Tur %1, mesaj %2").arg(round).arg(i + 1));
    }
    Q_INVOKABLE QString memoCode() const { return m_memo->api->currentUser()->velkariCode(); }

    // Memo waits for the user's call: rung() turns true when it rings at him, answer() takes it.
    Q_INVOKABLE void expectCall() { m_ringsBefore = countOf(QStringLiteral("IncomingCall")); }
    Q_INVOKABLE bool rung() const { return countOf(QStringLiteral("IncomingCall")) > m_ringsBefore; }
    Q_INVOKABLE bool answer()
    {
        std::optional<velkari::DirectCallSignal> incoming;
        for (auto it = m_memo->direct.crbegin(); it != m_memo->direct.crend() && !incoming; ++it)
            if (it->type() == QStringLiteral("IncomingCall"))
                incoming = *it;
        if (!incoming)
            return false;
        m_call = std::make_unique<velkari::VoiceCallSession>(m_memo->realtime.get(),
                                                             velkari::webrtc::AudioConfig::testTone(660));
        run(m_call->answerDirect(*incoming));
        return m_call->active();
    }
    Q_INVOKABLE QString memoCallStatus() const { return m_call ? m_call->status() : QString(); }
    Q_INVOKABLE void hangUp()
    {
        if (m_call)
            runTask(m_call->end(), std::chrono::seconds(10));
        m_call.reset();
    }
    Q_INVOKABLE QString screenshotPath(const QString &name) const
    {
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        return QStringLiteral(VELKARI_SCREENSHOT_DIR "/%1.png").arg(name);
    }
    Q_INVOKABLE void note(const QString &line) const { qInfo().noquote() << "soak:" << line; }

private:
    static std::shared_ptr<velkari::SessionKeySource> keys()
    {
        return std::make_shared<velkari::FixedKeySource>(QByteArray(32, 'k'));
    }
    // Held by pointer: the hub's handler keeps the address of its list.
    std::unique_ptr<Other> other(const QString &email)
    {
        auto held = std::make_unique<Other>();
        Other &o = *held;
        o.api = std::make_unique<velkari::VelkariApi>(std::make_shared<velkari::MemoryKeyValueStore>(),
                                                      velkari::createVelkariHttpClient(), keys(), m_server->baseUrl());
        run(o.api->loadSession());
        const QString code = run(o.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(o.api->login(email, password(), code));
        o.realtime = std::make_unique<velkari::RealtimeService>(o.api.get());
        QList<velkari::DirectCallSignal> *direct = &o.direct;
        QObject::connect(o.realtime.get(), &velkari::RealtimeService::directSignals, o.realtime.get(),
                         [direct](const velkari::DirectCallSignal &s) { direct->append(s); });
        run(o.realtime->start());
        return held;
    }
    qint64 userId(const QString &email) const
    {
        velkari::VelkariApi api(std::make_shared<velkari::MemoryKeyValueStore>(), velkari::createVelkariHttpClient(),
                                keys(), m_server->baseUrl());
        run(api.loadSession());
        const QString code = run(api.securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(api.login(email, password(), code));
        const qint64 id = api.currentUser()->id();
        run(api.logout());
        return id;
    }
    int countOf(const QString &type) const
    {
        return int(std::count_if(m_memo->direct.cbegin(), m_memo->direct.cend(),
                                 [&type](const auto &s) { return s.type() == type; }));
    }

    QTemporaryDir m_data;
    QTemporaryDir m_files;
    std::unique_ptr<velkari::devserver::DevServer> m_server;
    std::unique_ptr<velkari::AppServices> m_services;
    std::unique_ptr<velkari::DesktopIntegration> m_desktop;
    std::unique_ptr<Other> m_memo;
    std::unique_ptr<Other> m_selin;
    std::unique_ptr<Other> m_zeynep;
    std::unique_ptr<velkari::VoiceCallSession> m_call;
    int m_ringsBefore = 0;
    int m_rounds = 0;
    int m_seconds = 0;
    QElapsedTimer m_clock;
    qint64 m_ayseId = 0;
    int m_findings = 0;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        velkari::setUpQmlEngine(*engine);
        m_driver = std::make_unique<SoakDriver>();
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("soak"), m_driver.get());
        context->setContextProperty(QStringLiteral("windowKeys"), new velkari::test::WindowKeys(engine));
    }
    void cleanupTestCase() { m_driver.reset(); }

private:
    std::unique_ptr<SoakDriver> m_driver;
};

} // namespace

// The entry's application (widgets, for the tray's menu), made before Qt Quick Test would make a plain one.
int main(int argc, char **argv)
{
    velkari::VelkariApplication app(argc, argv);
    // An hour of rounds says a lot: every line is kept (Qt Test stops at 2000
    // otherwise, the last "figure:" with them), the hub's and the engine's chatter is not.
    QLoggingCategory::setFilterRules(QStringLiteral("velkari.signalr.info=false\nvelkari.webrtc.debug=false"));
    std::vector<char *> arguments(argv, argv + argc);
    char maxWarnings[] = "-maxwarnings";
    char unlimited[] = "0";
    arguments.push_back(maxWarnings);
    arguments.push_back(unlimited);
    const int count = int(arguments.size());
    arguments.push_back(nullptr);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(count, arguments.data(), "velkari_soak", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "main.moc"
