// Which call endings notify, with real calls through the development server's
// hub and test tones: the other side hanging up, or a missed call, is news; a
// call the user ended themself is not, even when the server relays the other
// side's last "EndCall" afterwards (as it does when that side closes its page),
// until the same person rings again.
#include <QTest>
#include <glib.h>

#include "call_peer.h"
#include "controller/notification_presenter.h"
#include "models/settings.h"
#include "realtime/hub_events.h"

using namespace velkari;
using namespace velkari::test;

namespace {
class RecordingPresenter : public NotificationPresenter {
public:
    QList<DesktopNotice> shown;
    void present(const DesktopNotice &notice) override { shown.append(notice); }
    qsizetype withBody(const QString &body) const
    {
        return std::count_if(shown.cbegin(), shown.cend(), [&body](const auto &n) { return n.body == body; });
    }
};
} // namespace

class TestControllerCallNotices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        g_thread_pool_set_max_unused_threads(0);
        // Nothing listens there: no STUN request leaves the machine.
        Settings::setCurrent(Settings::current().withStunServers(QStringLiteral("stun:127.0.0.1:19302"),
                                                                 QStringLiteral("stun:127.0.0.1:19303")));
    }

    void callEndings_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<int>("endsShown");
        QTest::newRow("the user hung up, the other side's end relayed") << "user hangs up" << 0;
        QTest::newRow("the other side hung up") << "other hangs up" << 1;
        QTest::newRow("a missed call") << "missed" << 1;
        QTest::newRow("the user hung up, then a missed call from the same person") << "user hangs up, missed" << 1;
    }

    void callEndings()
    {
        QFETCH(QString, story);
        QFETCH(int, endsShown);
        ControllerFixture fx;
        const Account me = fx.createUser(QStringLiteral("Ayse"));
        const Account other = fx.createUser(QStringLiteral("Burak"));
        fx.server->makeFriends(me.id, other.id);
        RecordingPresenter presenter;
        fx.startClient();
        fx.notifications->setPresenter(&presenter);
        fx.controller->preferences()->setDesktopNotifications(true);
        run(fx.controller->bootstrap());
        run(fx.controller->login(me.email, me.password,
                                 run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(fx.realtime->connected(), 10000);
        fx.controller->setVoiceAudio(webrtc::AudioConfig::testTone(kControllerTone));
        CallPeer peer(fx, other);
        VelkariController &c = *fx.controller;
        const AppUser ayse = AppUser::fromJson(QJsonObject{{"velkariCode", me.code}, {"name", me.name}});

        const auto callAndHangUp = [&] {
            auto callee = peer.session();
            QVERIFY(run(c.startDirectVoiceCall(peer.asAppUser())));
            QTRY_VERIFY_WITH_TIMEOUT(peer.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
            run(callee->answerDirect(*peer.lastOfType(QStringLiteral("IncomingCall"))));
            QVERIFY(callee->active());
            run(c.endActiveVoiceCall());
            QTRY_COMPARE_WITH_TIMEOUT(callee->status(), QStringLiteral("Arama sonlandı"), 10000);
            // What the server relays once the other side closes its call page.
            emit fx.realtime->changes(realtime::callChange(DirectCallSignal(QStringLiteral("CallEnded"), other.code)));
        };
        const auto missed = [&] {
            const int rings = presenter.withBody(QStringLiteral("Sesli arama geliyor."));
            auto caller = peer.session();
            run(caller->startDirect(ayse));
            QTRY_COMPARE_WITH_TIMEOUT(presenter.withBody(QStringLiteral("Sesli arama geliyor.")), rings + 1, 10000);
            run(caller->end());
        };
        if (story.startsWith(QLatin1String("user hangs up")))
            callAndHangUp();
        if (story.endsWith(QLatin1String("missed")))
            missed();
        if (story == QLatin1String("other hangs up")) {
            auto callee = peer.session();
            QVERIFY(run(c.startDirectVoiceCall(peer.asAppUser())));
            QTRY_VERIFY_WITH_TIMEOUT(peer.lastOfType(QStringLiteral("IncomingCall")).has_value(), 10000);
            run(callee->answerDirect(*peer.lastOfType(QStringLiteral("IncomingCall"))));
            run(callee->end());
            QTRY_COMPARE_WITH_TIMEOUT(c.activeCall()->status(), QStringLiteral("Arama sonlandı"), 10000);
            run(c.endActiveVoiceCall());
        }
        if (QTest::currentTestFailed())
            return;
        // Burak writes last: once his message is shown, every change before it was handled.
        run(peer.api->sendMessage(std::nullopt, QStringLiteral("Son"), std::nullopt, me.code));
        QTRY_COMPARE_WITH_TIMEOUT(presenter.withBody(QStringLiteral("Son")), 1, 10000);
        QCOMPARE(presenter.withBody(QStringLiteral("Arama sonlandı.")), endsShown);
    }
};

QTEST_MAIN(TestControllerCallNotices)
#include "test_controller_call_notices.moc"
