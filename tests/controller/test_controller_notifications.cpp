// System notifications from the controller's dispatch: what they show, that
// they follow "Masaüstü bildirimleri", and which conversation a click opens,
// against the development server's hub. The presenter here stands for the
// desktop's side and records what it was asked to show.
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "controller/notification_presenter.h"
#include "controller_fixture.h"

using namespace velkari;
using namespace velkari::test;

namespace {
// Notices are appended in order of arrival and none is removed, so counts in a test are running
// totals, and a notice stays clickable after its session has ended.
class RecordingPresenter : public NotificationPresenter {
public:
    QList<DesktopNotice> shown;
    void present(const DesktopNotice &notice) override { shown.append(notice); }
    // Sends back the id the notice was shown with, as a click on the desktop would. The index must
    // exist, so tests wait for the notice before clicking it.
    void click(qsizetype index) { emit activated(shown.at(index).id); }
};

// A signed-in client whose notifications go to a recording presenter.
struct Rig {
    // Members are destroyed in reverse order, so the other client goes before the fixture that
    // made it.
    ControllerFixture fx;
    RecordingPresenter presenter;
    Account ayse;
    Account ali;
    std::unique_ptr<VelkariApi> other;
    // Being a member, it is constructed before the constructor body runs, ahead of the sign-in.
    LogLines log;

    // The QTRY check in the body leaves the constructor early when it fails. The Rig then exists
    // without its other client, so a test must look at QTest::currentTestFailed() before using it.
    explicit Rig(bool systemNotifications)
    {
        ayse = fx.createUser(QStringLiteral("Ayse"));
        ali = fx.createUser(QStringLiteral("Ali"));
        // The friendship is there before sign-in, so Ali can be on the dashboard from the start;
        // the click test expects his full record there.
        fx.server->makeFriends(ayse.id, ali.id);
        fx.startClient();
        fx.notifications->setPresenter(&presenter);
        // Written for true and false alike, so the starting state comes from the argument and not
        // from whatever the preference held before.
        fx.controller->preferences()->setDesktopNotifications(systemNotifications);
        run(fx.controller->bootstrap());
        // The server answers the code request with the code itself, and login() takes it from
        // there. Without a code it would get an empty string and the sign-in would not be the one
        // the tests need.
        const QString code = run(fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(fx.controller->login(ayse.email, ayse.password, code));
        // A message sent before the hub is up would not be delivered through it, and the tests
        // would wait for a notice in vain.
        QTRY_VERIFY_WITH_TIMEOUT(fx.realtime->connected(), 10000);
        other = fx.otherClient(ali);
    }

    // Ali's group with Ayşe in it.
    void makeSharedGroup(ChatGroup &group)
    {
        // The group is handed back through a reference because the QTRY macro below leaves with a
        // bare return, which compiles only in a void function. Callers check for a failure
        // afterwards.
        group = run(other->createGroup(QStringLiteral("Proje")));
        run(other->inviteToGroup(group.id(), ayse.code));
        // The invitation reaches the dashboard through the hub some time after the call returns,
        // and the next line takes the first entry of the list.
        QTRY_COMPARE_WITH_TIMEOUT(fx.controller->dashboard().invitations().size(), 1, 10000);
        run(fx.api->acceptInvite(fx.controller->dashboard().invitations().first().id()));
        // The invitation was accepted through the API and not the controller, so the dashboard is
        // reloaded here. A click on a group notice needs the group's record in it.
        run(fx.controller->refreshDashboard(true));
    }
};

// Repeats a whole string, where QString's own fill takes a single character. Zero or fewer times
// gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}
} // namespace

// Some tests emit changes on the realtime object by hand, which fixes every field; others let Ali
// send real messages through the server. Notices arrive later than the call that causes them, so a
// test waits for something that must happen before it checks that something else did not.
class TestControllerNotifications : public QObject {
    Q_OBJECT

private slots:
    // The limit is 120 UTF-16 units with the ellipsis counted in. A longer text keeps at most 119
    // units of its own.
    void shortPreview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << "Merhaba"
                               << "Merhaba";
        QTest::newRow("empty") << ""
                               << "";
        // Line breaks, tabs and repeated spaces each shrink to one space, and those at both ends
        // go away entirely.
        QTest::newRow("lines and runs of space become one line") << "  Toplantı\n\n saat\t3'te  \r\n"
                                                                 << "Toplantı saat 3'te";
        // The limit is inclusive: 120 units pass unchanged, with no ellipsis.
        QTest::newRow("exactly the limit") << repeated("a", 120) << repeated("a", 120);
        // 121 units are cut to 119 and the ellipsis makes 120 again. Cutting at 120 and then
        // appending would give 121.
        QTest::newRow("one over") << repeated("a", 121) << repeated("a", 119) + ellipsis;
        // The text has 121 units and its first 119 end in the space. That space is dropped, so the
        // result is 119 units long, one below the limit.
        QTest::newRow("no space before the ellipsis") << repeated("a", 118) + " bc" << repeated("a", 118) + ellipsis;
        // "😀" is two UTF-16 units; the cut falls between them and must not.
        QTest::newRow("emoji at the cut") << repeated("a", 118) + "😀😀" << repeated("a", 118) + ellipsis;
        // One letter fewer than in the row before: 117 plus the first emoji's two units is exactly
        // 119, so that emoji stays whole and the result is 120 units.
        QTest::newRow("emoji before the cut") << repeated("a", 117) + "😀😀" << repeated("a", 117) + "😀" + ellipsis;
    }

    void shortPreview()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The qualified name is needed, since inside the class shortPreview means this test slot.
        const QString line = velkari::shortPreview(text);
        QCOMPARE(line, expected);
        // Checked apart from the expected text, so a row with a wrong expectation cannot hide a
        // line that is too long. size() counts UTF-16 units, as the limit does.
        QVERIFY(line.size() <= DesktopNotice::kPreviewLength);
    }

    // The texts and the conversation of a notice, from changes as the hub
    // delivers them (no session: nothing is opened here, only shown).
    void noticeContent_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // An empty code here, and 0 for the group, mean that the notice names no such
        // conversation; noticeContent() turns unset optionals into these values. The rows write
        // qint64(0) because test data must have the column's exact type.
        QTest::addColumn<QString>("directCode");
        QTest::addColumn<qint64>("groupId");
        const QString created = QStringLiteral("message.created");
        QTest::newRow("direct message") << QJsonObject{{"eventType", created},       {"conversationKind", "direct"},
                                                       {"senderCode", "ALI42"},      {"senderName", "Ali"},
                                                       {"notificationTitle", "Ali"}, {"notificationBody", "Merhaba"},
                                                       {"preview", "Merhaba"}}
                                        << "Ali"
                                        << "Merhaba"
                                        << "ALI42" << qint64(0);
        // Both texts fall back: with no notificationTitle the sender's name is the title, and with
        // no notificationBody the preview is the body.
        QTest::newRow("preview when no body") << QJsonObject{{"eventType", created},
                                                             {"conversationKind", "direct"},
                                                             {"senderCode", "ALI42"},
                                                             {"senderName", "Ali"},
                                                             {"preview", "Fotoğraf"}}
                                              << "Ali"
                                              << "Fotoğraf"
                                              << "ALI42" << qint64(0);
        // The sender's code is present, yet directCode stays empty: the conversation kind decides
        // the target, so a click leads to group 7 and not to Ali. The line break in the body
        // becomes a space.
        QTest::newRow("group message") << QJsonObject{{"eventType", created},
                                                      {"conversationKind", "group"},
                                                      {"groupId", 7},
                                                      {"groupName", "Proje"},
                                                      {"senderCode", "ALI42"},
                                                      {"notificationTitle", "Proje"},
                                                      {"notificationBody", "Ali: Toplantı\n3'te"}}
                                       << "Proje"
                                       << "Ali: Toplantı 3'te"
                                       << "" << qint64(7);
        // The source has 330 units, 11 to a piece. The first 119 are ten pieces and "uzun mesa",
        // so the cut falls inside a word and trimmed() finds nothing to remove.
        QTest::newRow("long body on one line")
            << QJsonObject{{"eventType", created},
                           {"conversationKind", "direct"},
                           {"senderCode", "ALI42"},
                           {"senderName", "Ali"},
                           {"notificationBody", repeated("uzun\nmesaj ", 30)}}
            << "Ali" << repeated("uzun mesaj ", 30).left(119).trimmed() + QChar(0x2026) << "ALI42" << qint64(0);
        // Markup is text here; the presenter escapes it for servers that read markup.
        QTest::newRow("markup kept as text") << QJsonObject{{"eventType", created},
                                                            {"conversationKind", "direct"},
                                                            {"senderCode", "ALI42"},
                                                            {"senderName", "<b>Ali</b>"},
                                                            {"notificationBody", "<a href='x'>tıkla</a> & gör"}}
                                             << "<b>Ali</b>"
                                             << "<a href='x'>tıkla</a> & gör"
                                             << "ALI42" << qint64(0);
        // A call has the same kind of target as a message, so its notice leads to the chat with
        // the caller.
        QTest::newRow("a call names its caller") << QJsonObject{{"eventType", "call"},
                                                                {"conversationKind", "direct"},
                                                                {"senderCode", "ALI42"},
                                                                {"notificationTitle", "Ali"},
                                                                {"notificationBody", "Sesli arama geliyor"}}
                                                 << "Ali"
                                                 << "Sesli arama geliyor"
                                                 << "ALI42" << qint64(0);
        // A sender code alone does not make a direct chat. Without a conversation kind the notice
        // is still shown, under the application's name, but has no target.
        QTest::newRow("no kind, no conversation")
            << QJsonObject{{"eventType", "device"}, {"senderCode", "ALI42"}, {"notificationBody", "Bir şey oldu"}}
            << "Velkari"
            << "Bir şey oldu"
            << "" << qint64(0);
        // The notice is shown under the group's name, with both targets left empty, so there is no
        // conversation for a click to open.
        QTest::newRow("group without an id") << QJsonObject{{"eventType", created},
                                                            {"conversationKind", "group"},
                                                            {"groupName", "Proje"},
                                                            {"notificationBody", "Ali: selam"}}
                                             << "Proje"
                                             << "Ali: selam"
                                             << "" << qint64(0);
    }

    void noticeContent()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, directCode);
        QFETCH(qint64, groupId);
        // A new fixture for each row, so the count of shown notices starts at zero and no row sees
        // what another delivered.
        ControllerFixture fx;
        fx.startClient();
        RecordingPresenter presenter;
        fx.notifications->setPresenter(&presenter);
        fx.controller->preferences()->setDesktopNotifications(true);
        run(fx.controller->bootstrap());
        LogLines log;
        // Emitting the signal takes the place of a hub delivery, so the controller's dispatch runs
        // on exactly the fields of the row.
        emit fx.realtime->changes(RealtimeMessageChange::fromJson(object));
        QTRY_COMPARE(presenter.shown.size(), 1);
        const DesktopNotice notice = presenter.shown.first();
        QCOMPARE(notice.title, title);
        QCOMPARE(notice.body, body);
        QCOMPARE(notice.directCode.value_or(QString()), directCode);
        QCOMPARE(notice.groupId.value_or(0), groupId);
        // A click carries nothing but this id, so a shown notice has to have one.
        QVERIFY(notice.id != 0);
        // The log line stays as it was.
        QCOMPARE(log.notifications(), QStringList{title});
    }

    // Off (the default): the log line only. On: the desktop shows the sender
    // and the text; off again: nothing more reaches it.
    void systemNotificationsFollowThePreference()
    {
        Rig rig(false);
        if (QTest::currentTestFailed())
            return;
        // Read through a UserPreferences object of its own, not the one the controller holds.
        QVERIFY(!UserPreferences().desktopNotifications());
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("İlk"), std::nullopt, rig.ayse.code));
        // The log line shows that the message has been dispatched. Without this wait the zero
        // below would also hold if nothing had arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.notifications(), QStringList{QStringLiteral("Ali")}, 10000);
        QCOMPARE(rig.presenter.shown.size(), 0);

        rig.fx.controller->preferences()->setDesktopNotifications(true);
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("Merhaba\nnasılsın?"), std::nullopt, rig.ayse.code));
        // Exactly one: the new setting applies to the running client, and the message that came
        // while it was off is not shown afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(rig.presenter.shown.size(), 1, 10000);
        const DesktopNotice notice = rig.presenter.shown.first();
        QCOMPARE(notice.title, QStringLiteral("Ali"));
        QCOMPARE(notice.body, QStringLiteral("Merhaba nasılsın?"));
        QCOMPARE(notice.directCode, std::optional<QString>(rig.ali.code));
        // The notice names the account that received it, here Ayşe and not the sender, which ties
        // a later click to her session.
        QCOMPARE(notice.userId, std::optional<qint64>(rig.ayse.id));

        rig.fx.controller->preferences()->setDesktopNotifications(false);
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("Son"), std::nullopt, rig.ayse.code));
        // Three lines for three messages: the log goes on whatever the preference says, and the
        // third line proves the last message was handled before the notices are counted.
        QTRY_COMPARE_WITH_TIMEOUT(rig.log.notifications().size(), 3, 10000);
        QCOMPARE(rig.presenter.shown.size(), 1);
    }

    // A click asks the views for the chat the notice was about, with the
    // record the dashboard holds for it.
    void clickOpensTheConversation()
    {
        Rig rig(true);
        if (QTest::currentTestFailed())
            return;
        ChatGroup group;
        rig.makeSharedGroup(group);
        if (QTest::currentTestFailed())
            return;
        // Both signals are watched from before the first click, so a click that asks for the wrong
        // kind of chat shows up in the other count.
        QSignalSpy direct(rig.fx.controller.get(), &VelkariController::directChatRequested);
        QSignalSpy groups(rig.fx.controller.get(), &VelkariController::groupChatRequested);

        // A message goes either to a group id or to a user's code; the argument not used is
        // nullopt.
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("Selam"), std::nullopt, rig.ayse.code));
        // Waiting between the two messages fixes their order: notice 0 is the direct chat and
        // notice 1 the group.
        QTRY_COMPARE_WITH_TIMEOUT(rig.presenter.shown.size(), 1, 10000);
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("Toplantı"), group.id(), std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(rig.presenter.shown.size(), 2, 10000);
        QCOMPARE(rig.presenter.shown.at(1).title, QStringLiteral("Proje"));
        // The title is taken by the group, so the sender's name stands in front of the text.
        QCOMPARE(rig.presenter.shown.at(1).body, QStringLiteral("Ali: Toplantı"));

        rig.presenter.click(0);
        // No wait is needed, as the request is emitted while the click is being handled.
        QCOMPARE(direct.size(), 1);
        const AppUser partner = direct.first().first().value<AppUser>();
        QCOMPARE(partner.velkariCode(), rig.ali.code);
        QCOMPARE(partner.id(), rig.ali.id); // the dashboard's record, not just the code
        rig.presenter.click(1);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().first().value<ChatGroup>().id(), group.id());
        QCOMPARE(groups.first().first().value<ChatGroup>().name(), QStringLiteral("Proje"));

        // The chat already on screen is not opened a second time.
        rig.fx.controller->setActiveGroup(group.id());
        rig.presenter.click(1);
        QCOMPARE(groups.size(), 1);
        // An id the sink never handed out opens nothing.
        emit rig.presenter.activated(9999);
        QCOMPARE(direct.size(), 1);
        QCOMPARE(groups.size(), 1);
    }

    // A chat not on the dashboard yet (a stranger's first message) opens by code and name.
    void clickOnAStrangersMessageOpensByCode()
    {
        Rig rig(true);
        if (QTest::currentTestFailed())
            return;
        // Created after Ayşe signed in and not made her friend, so her dashboard holds no record
        // of him.
        const Account veli = rig.fx.createUser(QStringLiteral("Veli"));
        QSignalSpy direct(rig.fx.controller.get(), &VelkariController::directChatRequested);
        emit rig.fx.realtime->changes(RealtimeMessageChange::fromJson(QJsonObject{{"eventType", "message.created"},
                                                                                  {"changeId", "message:900"},
                                                                                  {"conversationKind", "direct"},
                                                                                  {"senderCode", veli.code},
                                                                                  {"senderName", "Veli"},
                                                                                  {"preview", "Tanışalım mı?"}}));
        QTRY_COMPARE(rig.presenter.shown.size(), 1);
        rig.presenter.click(0);
        QCOMPARE(direct.size(), 1);
        const AppUser partner = direct.first().first().value<AppUser>();
        QCOMPARE(partner.velkariCode(), veli.code);
        // The change carries no user id, so the partner is known by code and name alone, and those
        // are what the test compares.
        QCOMPARE(partner.label(), QStringLiteral("Veli"));
    }

    // After sign-out, and for another account, a click opens nothing.
    void clickOpensNothingForAnEndedSession()
    {
        Rig rig(true);
        if (QTest::currentTestFailed())
            return;
        run(rig.other->sendMessage(std::nullopt, QStringLiteral("Selam"), std::nullopt, rig.ayse.code));
        QTRY_COMPARE_WITH_TIMEOUT(rig.presenter.shown.size(), 1, 10000);
        // Set up before the sign-out, so a chat opened by the sign-out itself would be counted
        // too.
        QSignalSpy direct(rig.fx.controller.get(), &VelkariController::directChatRequested);
        run(rig.fx.controller->logout());
        // The notice outlives the session, as one left on the desktop can.
        rig.presenter.click(0);
        QCOMPARE(direct.size(), 0);

        const Account mehmet = rig.fx.createUser(QStringLiteral("Mehmet"));
        const QString code = run(rig.fx.api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(rig.fx.controller->login(mehmet.email, mehmet.password, code));
        // Without a session the next click would be ignored for the same reason as the last one,
        // and the change of account would go untested.
        QVERIFY(rig.fx.controller->signedIn());
        // The notice still carries Ayşe's id while Mehmet is signed in.
        rig.presenter.click(0);
        QCOMPARE(direct.size(), 0);
        // One line for the click while signed out and one for the click under Mehmet. They show
        // that both clicks arrived and were turned down, which the empty spy alone would not.
        QVERIFY(rig.log.startingWith(QStringLiteral("Notification click ignored")).size() >= 2);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestControllerNotifications)
#include "test_controller_notifications.moc"
