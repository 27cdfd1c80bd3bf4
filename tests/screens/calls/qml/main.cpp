// The call screens in a real window (xcb under Xvfb), inside the application
// root: a signed-in controller with a test tone as microphone and two other
// users who call and join rooms with voice sessions of their own. The driver
// below is how the test makes those users act. Screenshots land in
// <build>/screenshots.
#include "calls_fixture.h"
#include "qml_setup.h"
#include "window_keys.h"

#include <QDir>
#include <QQmlContext>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QTest>
#include <QWindow>
#include <QtQuickTest>

class CallDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
public:
    explicit CallDriver(velkari::test::CallsWorld *world, QObject *parent = nullptr)
        : QObject(parent)
        , m_world(world)
    {
    }
    QObject *controller() const { return m_world->fx.controller.get(); }

    // Burak calls the signed-in user.
    Q_INVOKABLE void ring()
    {
        m_caller = m_world->peer(0).session();
        m_world->ring(*m_caller);
    }
    // The signed-in user and Burak hear each other.
    Q_INVOKABLE bool directAudioFlows() const
    {
        using namespace velkari::test;
        return m_caller && hears(m_world->fx.controller->activeCall(), m_world->peer(0).account.code, kPeerTone)
            && hears(m_caller.get(), m_world->me.code, kControllerTone);
    }
    // Burak and Cem wait in a room; gives {id, name} for the user to join,
    // and the room's group as {group: {id, name}}.
    Q_INVOKABLE QVariantMap roomWithTwo()
    {
        velkari::ChatGroup group;
        const velkari::VoiceRoom room = m_world->room(&group);
        m_burak = m_world->peer(0).session();
        m_cem = m_world->peer(1).session(990);
        velkari::test::run(m_burak->joinGroupRoom(room.id()));
        velkari::test::run(m_cem->joinGroupRoom(room.id()));
        return {{QStringLiteral("id"), room.id()},
                {QStringLiteral("name"), room.name()},
                {QStringLiteral("group"),
                 QVariantMap{{QStringLiteral("id"), group.id()}, {QStringLiteral("name"), group.name()}}}};
    }
    // Burak as the chat pages know him.
    Q_INVOKABLE QVariantMap burak() const
    {
        const velkari::test::CallPeer &peer = m_world->peer(0);
        return {{QStringLiteral("id"), peer.account.id},
                {QStringLiteral("velkariCode"), peer.account.code},
                {QStringLiteral("name"), peer.account.name}};
    }
    // Cem as the chat pages know him.
    Q_INVOKABLE QVariantMap cem() const
    {
        const velkari::test::CallPeer &peer = m_world->peer(1);
        return {{QStringLiteral("id"), peer.account.id},
                {QStringLiteral("velkariCode"), peer.account.code},
                {QStringLiteral("name"), peer.account.name}};
    }
    // Burak refuses the user's call.
    Q_INVOKABLE void refuse() { velkari::test::run(m_world->peer(0).realtime->rejectCall(m_world->me.code)); }
    // Burak waits for the user's call: rung() turns true when it rings at him,
    // answer() takes it.
    Q_INVOKABLE void expectCall() { m_ringsBefore = m_world->peer(0).countOf(QStringLiteral("IncomingCall")); }
    Q_INVOKABLE bool rung() const { return m_world->peer(0).countOf(QStringLiteral("IncomingCall")) > m_ringsBefore; }
    Q_INVOKABLE bool answer()
    {
        const auto incoming = m_world->peer(0).lastOfType(QStringLiteral("IncomingCall"));
        if (!incoming)
            return false;
        m_caller = m_world->peer(0).session();
        velkari::test::run(m_caller->answerDirect(*incoming));
        return m_caller->active();
    }
    Q_INVOKABLE bool roomAudioFlows() const
    {
        using namespace velkari::test;
        const velkari::VoiceCallSession *mine = m_world->fx.controller->activeCall();
        return hears(mine, m_world->peer(0).account.code, kPeerTone) && hears(mine, m_world->peer(1).account.code, 990)
            && hears(m_burak.get(), m_world->me.code, kControllerTone)
            && hears(m_cem.get(), m_world->me.code, kControllerTone);
    }
    // The signed-in user hears Burak.
    Q_INVOKABLE bool directAudioFlowsFromCaller() const
    {
        using namespace velkari::test;
        return m_caller && hears(m_world->fx.controller->activeCall(), m_world->peer(0).account.code, kPeerTone);
    }
    // Burak hears the signed-in user's tone / hears nothing of the user.
    Q_INVOKABLE bool callerHearsMe() const
    {
        return m_caller && velkari::test::hears(m_caller.get(), m_world->me.code, velkari::test::kControllerTone);
    }
    Q_INVOKABLE bool callerHearsNothingOfMe() const
    {
        return m_caller && velkari::test::silent(m_caller.get(), m_world->me.code);
    }
    // Keys as the window system delivers them to `window`; a repeat is the
    // release and press pair a held key repeats with.
    Q_INVOKABLE void pressKey(QObject *window, int key)
    {
        QTest::keyPress(qobject_cast<QWindow *>(window), Qt::Key(key));
    }
    Q_INVOKABLE void releaseKey(QObject *window, int key)
    {
        QTest::keyRelease(qobject_cast<QWindow *>(window), Qt::Key(key));
    }
    Q_INVOKABLE void repeatKey(QObject *window, int key)
    {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(window, &release);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(window, &press);
    }
    // What a refused token refresh does to the API client.
    Q_INVOKABLE void loseSession() { m_world->fx.api->clearSession(); }
    Q_INVOKABLE QString callerStatus() const { return m_caller ? m_caller->status() : QString(); }
    Q_INVOKABLE void hangUpAll()
    {
        for (auto *session : {m_caller.get(), m_burak.get(), m_cem.get()})
            if (session)
                velkari::test::run(session->end());
    }

private:
    velkari::test::CallsWorld *m_world;
    std::unique_ptr<velkari::VoiceCallSession> m_caller;
    std::unique_ptr<velkari::VoiceCallSession> m_burak;
    std::unique_ptr<velkari::VoiceCallSession> m_cem;
    int m_ringsBefore = 0;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        velkari::setUpQmlEngine(*engine);
        QDir().mkpath(QStringLiteral(VELKARI_SCREENSHOT_DIR));
        m_world = std::make_unique<velkari::test::CallsWorld>(2);
        m_driver = std::make_unique<CallDriver>(m_world.get());
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VELKARI_SCREENSHOT_DIR));
        context->setContextProperty(QStringLiteral("callDriver"), m_driver.get());
        context->setContextProperty(QStringLiteral("windowKeys"), new velkari::test::WindowKeys(engine));
    }
    void cleanupTestCase()
    {
        m_driver->hangUpAll();
        m_driver.reset();
        m_world.reset();
    }

private:
    std::unique_ptr<velkari::test::CallsWorld> m_world;
    std::unique_ptr<CallDriver> m_driver;
};

QUICK_TEST_MAIN_WITH_SETUP(velkari_call_screens, Setup)
#include "main.moc"
