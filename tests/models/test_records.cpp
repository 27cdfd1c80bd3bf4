// Records built from the server's uneven JSON, their derived rules and toJson.
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "json_fixture.h"
#include "models/models.h"

using namespace velkari;
using namespace Qt::StringLiterals;

// Checks whole records rather than single values: which key spelling wins, what missing or wrong
// parts turn into, and the rules derived from the fields. Settings are shared by the process and
// influence the administrator rules, so tests that change them rely on init() to start from the
// defaults.
class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so the
    // addresses set in adminRules() do not reach the next one.
    void init() { Settings::setCurrent(Settings()); }

    void appUserReadsBothKeyCases_data()
    {
        QTest::addColumn<QString>("object");
        // Nearly every field arrives in another kind than it has in the record: id and age as
        // text, isBanned as the text "true", isFriend as 1. The result must equal the one from the
        // properly typed row below.
        QTest::newRow("camel") << R"({"id":"12","velkariCode":"VK1","name":"Ada","nickname":"ada","displayName":"Ada L",
            "gender":"K","age":"33","email":"a@x.io","role":"Admin","isBanned":"true","photoUrl":"/p/1",
            "unread":4.0,"isFriend":1})";
        QTest::newRow("pascal") << R"({"Id":12,"VelkariCode":"VK1","Name":"Ada","Nickname":"ada","DisplayName":"Ada L",
            "Gender":"K","Age":33,"Email":"a@x.io","Role":"Admin","IsBanned":true,"PhotoUrl":"/p/1",
            "Unread":"4","IsFriend":true})";
    }
    void appUserReadsBothKeyCases()
    {
        QFETCH(QString, object);
        const AppUser u = AppUser::fromJson(json(object.toUtf8()));
        QCOMPARE(u.id(), 12);
        QCOMPARE(u.velkariCode(), u"VK1"_s);
        QCOMPARE(u.name(), u"Ada"_s);
        QCOMPARE(u.nickname(), std::optional<QString>(u"ada"_s));
        QCOMPARE(u.displayName(), std::optional<QString>(u"Ada L"_s));
        QCOMPARE(u.gender(), std::optional<QString>(u"K"_s));
        QCOMPARE(u.age(), std::optional<qint64>(33));
        QCOMPARE(u.email(), std::optional<QString>(u"a@x.io"_s));
        QCOMPARE(u.role(), std::optional<QString>(u"Admin"_s));
        QVERIFY(u.isBanned());
        QCOMPARE(u.photoUrl(), std::optional<QString>(u"/p/1"_s));
        QCOMPARE(u.unread(), 4);
        QVERIFY(u.isFriend());
        // The name, the nickname and the display name are all set; the display name wins.
        QCOMPARE(u.label(), u"Ada L"_s);
        // Writing the user and reading it back must lose nothing, so a new field has to be added
        // to fromJson and toJson together.
        QCOMPARE(AppUser::fromJson(u.toJson()), u);
    }

    void nonObjectsGiveDefaults_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("list") << "[1,2]";
        QTest::newRow("text") << "\"x\"";
        QTest::newRow("null") << "null";
        QTest::newRow("number") << "5";
    }
    void nonObjectsGiveDefaults()
    {
        QFETCH(QString, input);
        const QJsonValue v = json(input.toUtf8());
        QCOMPARE(AppUser::fromJson(v), AppUser());
        QCOMPARE(AppUser::fromJson(v).velkariCode(), u""_s);
        // QCOMPARE treats a null QString and an empty one as equal, so the line above cannot tell
        // them apart. The default has to be an empty text that is not null.
        QVERIFY(!AppUser::fromJson(v).velkariCode().isNull());
        QCOMPARE(ChatDashboard::fromJson(v), ChatDashboard::empty());
        QVERIFY(ChatDashboard::fromJson(v).isEmpty());
        QCOMPARE(GroupThread::fromJson(v), GroupThread());
        QCOMPARE(AdminPanelData::fromJson(v), AdminPanelData());
        QCOMPARE(RealtimeConfig::fromJson(v).hubUrl(), u""_s);
    }

    void presentNullIdWinsOverPascalKey()
    {
        // The present null is read as the number 0; it does not make the reader look at the other
        // spelling.
        QCOMPARE(AppUser::fromJson(json(R"({"id":null,"Id":5})")).id(), 0);
        QCOMPARE(AppUser::fromJson(json(R"({"Id":5})")).id(), 5);
    }

    void minimalUserSerialisesOnlyRequiredKeys()
    {
        const AppUser u = AppUser::fromJson(json(R"({"id":3,"velkariCode":"ABC"})"));
        QStringList keys = u.toJson().keys();
        keys.sort();
        // Optional fields without a value are left out, while flags and counts are written even at
        // their defaults. The extra parentheses keep the commas of the list from splitting the
        // macro's arguments.
        QCOMPARE(keys, (QStringList{u"id"_s, u"isBanned"_s, u"isFriend"_s, u"name"_s, u"unread"_s, u"velkariCode"_s}));
        QCOMPARE(AppUser::fromJson(u.toJson()), u);
        // With neither a name nor a display name the label stays empty; the code "ABC" is not used
        // in its place.
        QCOMPARE(u.label(), u""_s);
    }

    void adminRules_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<bool>("superAdmin");
        QTest::addColumn<bool>("canUseAdmin");
        QTest::newRow("admin") << "Admin"
                               << "u@x.io" << false << false << true;
        QTest::newRow("super admin") << "SuperAdmin"
                                     << "u@x.io" << false << true << true;
        // Roles are matched with their exact capitals, so "admin" gives no rights to a user whose
        // address is not listed.
        QTest::newRow("lower-case admin") << "admin"
                                          << "u@x.io" << false << false << false;
        // The address alone decides here: it makes the user permanent, and with that a super
        // administrator who may use the administration, although the role is not recognised.
        QTest::newRow("lower-case admin, permanent e-mail") << "admin"
                                                            << " Root@Velkari.IO " << true << true << true;
        QTest::newRow("no role, permanent e-mail") << ""
                                                   << "root@velkari.io" << true << true << true;
        QTest::newRow("no role, no e-mail") << ""
                                            << "" << false << false << false;
    }
    void adminRules()
    {
        QFETCH(QString, role);
        QFETCH(QString, email);
        QFETCH(bool, permanent);
        QFETCH(bool, superAdmin);
        QFETCH(bool, canUseAdmin);
        Settings::setCurrent(Settings().withPermanentSuperAdminEmails({u"  ROOT@velkari.io"_s}));
        QJsonObject o{{u"id"_s, 1}};
        // An empty column means that the key is absent, not that it is sent as an empty text.
        if (!role.isEmpty())
            o.insert(u"role"_s, role);
        if (!email.isEmpty())
            o.insert(u"email"_s, email);
        const AppUser u = AppUser::fromJson(o);
        QCOMPARE(u.isPermanentSuperAdmin(), permanent);
        QCOMPARE(u.isSuperAdmin(), superAdmin);
        QCOMPARE(u.canUseAdmin(), canUseAdmin);
    }

    void messageSenderAndTime()
    {
        // Taken before the message is read, because a message without a time gets the current one.
        // The result must then lie between this moment, with a millisecond of slack, and the
        // moment of the check.
        const QDateTime before = QDateTime::currentDateTime();
        const ChatMessage noTime = ChatMessage::fromJson(json(R"({"id":1,"sender":null})"));
        QVERIFY(noTime.sentAt() >= before.addMSecs(-1) && noTime.sentAt() <= QDateTime::currentDateTime());
        QVERIFY(!noTime.sender());

        const ChatMessage emptySender
            = ChatMessage::fromJson(json(R"({"Id":2,"Sender":{},"SentAt":"2024-05-01T10:00:00Z"})"));
        // An empty object still names a sender, with default fields, whereas null above gives
        // none. Code that shows messages can rely on this difference.
        QVERIFY(emptySender.sender());
        QCOMPARE(*emptySender.sender(), AppUser());
        // QDateTime compares points in time, so a UTC value equals a local one for the same
        // instant. That is why the time specification is checked on its own line.
        QCOMPARE(emptySender.sentAt(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(emptySender.sentAt().timeSpec(), Qt::LocalTime);
    }

    void messageIsImage_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("isImage");
        QTest::newRow("image") << R"({"fileType":"image"})" << true;
        // The kind is compared without regard to capitals, unlike roles and the challenge
        // provider.
        QTest::newRow("IMAGE") << R"({"FileType":"IMAGE"})" << true;
        QTest::newRow("file") << R"({"fileType":"file"})" << false;
        QTest::newRow("absent") << R"({})" << false;
    }
    void messageIsImage()
    {
        QFETCH(QString, object);
        QFETCH(bool, isImage);
        QCOMPARE(ChatMessage::fromJson(json(object.toUtf8())).isImage(), isImage);
    }

    void dashboardKeepsEveryElement()
    {
        // Mixes good and bad parts in one answer. "contacts" and "Contacts" are both present, and
        // the lower-case list is the one used, so there are two contacts and not the single user
        // 99.
        const ChatDashboard d = ChatDashboard::fromJson(json(R"({
            "contacts":[{"id":1,"velkariCode":"A"},5],
            "friends":"not a list",
            "groups":[{"Id":9,"Name":"G","OwnerId":"1","Unread":2,"HasPhoto":true}],
            "invitations":[{"id":4,"Group":{"id":9},"expiresAtUtc":"2024-05-01T10:00:00Z"},{"id":5}],
            "unreadTotal":"6",
            "Contacts":[{"id":99}]})"));
        QCOMPARE(d.contacts().size(), 2);
        // The number 5 is not dropped: it becomes a user with id 0, so positions in the list still
        // match the answer.
        QCOMPARE(d.contacts().at(1).id(), 0);
        // A text where a list belongs gives an empty list and does not spoil the rest of the
        // record.
        QVERIFY(d.friends().isEmpty());
        QCOMPARE(d.groups().size(), 1);
        QCOMPARE(d.groups().at(0).ownerId(), 1);
        QCOMPARE(d.groups().at(0).unread(), 2);
        QCOMPARE(d.invitations().at(0).group().id(), 9);
        QVERIFY(d.invitations().at(0).expiresAt());
        QVERIFY(!d.invitations().at(1).expiresAt());
        // An invitation without a group carries a default group, so callers need no null test
        // before reading its id.
        QCOMPARE(d.invitations().at(1).group(), ChatGroup());
        QCOMPARE(d.unreadTotal(), 6);
        QVERIFY(!d.isEmpty());
    }

    void threadsKeepServerOrderAndPaging()
    {
        // The ids 9, 3, 5 are in no sorted order on purpose. Sorting them either way would put 5
        // in the middle, so finding 3 there shows that the order was kept.
        const DirectThread t = DirectThread::fromJson(json(R"({
            "user":{"id":2},"isBlocked":"false","hasMore":true,"nextBeforeId":"812",
            "messages":[{"id":9},{"id":3},{"id":5}]})"));
        QCOMPARE(t.user().id(), 2);
        QVERIFY(!t.isBlocked());
        QVERIFY(t.hasMore());
        QCOMPARE(t.nextBeforeId(), std::optional<qint64>(812));
        QCOMPARE(t.messages().size(), 3);
        QCOMPARE(t.messages().at(1).id(), 3);
        // A null cursor must read as "none" and not as 0, which could pass for a real message id.
        QVERIFY(!DirectThread::fromJson(json(R"({"nextBeforeId":null})")).nextBeforeId());

        const GroupThread g = GroupThread::fromJson(json(R"({
            "group":{"id":7},"members":[{"id":1},{"id":2}],"voiceRooms":[{"Id":3,"Name":"Sohbet"}],
            "messages":[],"hasMore":0})"));
        QCOMPARE(g.group().id(), 7);
        QCOMPARE(g.members().size(), 2);
        QCOMPARE(g.voiceRooms().at(0).name(), u"Sohbet"_s);
        QVERIFY(!g.hasMore());
        QVERIFY(!g.nextBeforeId());
    }

    // Messages of one sender share one copy of it: sharing must never put one
    // sender's name on another's message, nor give a sender to a message without one.
    void messagesKeepTheirOwnSender()
    {
        // Messages 3 and 4 have the same sender id but different names. Sharing by id alone would
        // show "Ada" on message 4, so the whole sender has to be compared before a copy is reused.
        const GroupThread g = GroupThread::fromJson(json(R"({"messages":[
            {"id":1,"sender":{"id":5,"name":"Ada"}},
            {"id":2,"sender":{"id":6,"name":"Bora"}},
            {"id":3,"sender":{"id":5,"name":"Ada"}},
            {"id":4,"sender":{"id":5,"name":"Ada Y."}},
            {"id":5},
            {"id":6,"sender":{}}]})"));
        QStringList names;
        // The dash marks a message without a sender. Message 6 has one whose name is empty, so it
        // adds an empty text instead, and the two cases stay apart in the list.
        for (const ChatMessage &message : g.messages())
            names << (message.sender() ? message.sender()->name() : u"-"_s);
        QCOMPARE(names, (QStringList{u"Ada"_s, u"Bora"_s, u"Ada"_s, u"Ada Y."_s, u"-"_s, QString()}));
        QCOMPARE(g.messages().at(0).sender(), g.messages().at(2).sender());

        // A message naming an empty sender is not one naming none.
        const ChatMessage none = ChatMessage::fromJson(json(R"({"id":7,"sentAt":"2024-05-01T10:00:00Z"})"));
        // Both texts give the same fixed time, so the sender is the only thing that can make the
        // messages differ. Without it the time of reading would be filled in and could hide the
        // point.
        const ChatMessage empty
            = ChatMessage::fromJson(json(R"({"id":7,"sentAt":"2024-05-01T10:00:00Z","sender":{}})"));
        QVERIFY(none != empty);
        QVERIFY(none == ChatMessage::fromJson(json(R"({"id":7,"sentAt":"2024-05-01T10:00:00Z"})")));
    }

    void adminPanelReadsReports()
    {
        const AdminPanelData a = AdminPanelData::fromJson(json(R"({
            "users":[{"id":1}],"reports":[{"Id":4,"ReportedUser":{"id":2},"Reason":"spam"},{}]})"));
        QCOMPARE(a.users().size(), 1);
        QCOMPARE(a.reports().at(0).reportedUser().id(), 2);
        QCOMPARE(a.reports().at(0).reason(), u"spam"_s);
        // The empty object stays in the list as a report with an empty reason.
        QCOMPARE(a.reports().at(1).reason(), u""_s);
    }

    // A token is needed when the provider is exactly "turnstile" and there is no code to type in.
    void challengeNeedsBotToken_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("needsBotToken");
        QTest::newRow("turnstile with code") << R"({"provider":"turnstile","code":"1234"})" << false;
        QTest::newRow("turnstile without code") << R"({"provider":"turnstile","siteKey":"k"})" << true;
        // An empty code counts as none, in line with stringOf, so the token is still required.
        QTest::newRow("turnstile, empty code") << R"({"provider":"turnstile","code":""})" << true;
        QTest::newRow("other provider") << R"({"provider":"captcha"})" << false;
        // The provider is compared exactly, so the capitalised spelling does not ask for a token.
        QTest::newRow("Turnstile capitalised") << R"({"provider":"Turnstile"})" << false;
        QTest::newRow("code only") << R"({"code":"77"})" << false;
    }
    void challengeNeedsBotToken()
    {
        QFETCH(QString, object);
        QFETCH(bool, needsBotToken);
        QCOMPARE(SecurityChallenge::fromJson(json(object.toUtf8())).needsBotToken(), needsBotToken);
    }

    void settingsReadOnceAndNormalised()
    {
        // Declared before the QSettings object, so it is destroyed after it. QSettings may still
        // write its file when it goes away, and the directory has to exist until then.
        QTemporaryDir dir;
        QSettings ini(dir.filePath(u"velkari.ini"_s), QSettings::IniFormat);
        // Nothing has been stored yet, so these are the built-in defaults.
        QCOMPARE(Settings::fromQSettings(ini).baseUri(), QUrl(u"http://localhost:8080/"_s));
        QCOMPARE(Settings::fromQSettings(ini).stunServers(),
                 (QStringList{u"stun:stun.l.google.com:19302"_s, u"stun:stun1.l.google.com:19302"_s}));
        ini.setValue(u"baseUri"_s, u"https://chat.example/app"_s);
        // Covers spaces, capitals and a trailing comma. The piece after the last comma is empty
        // and must not become an address, since the set below has exactly two entries.
        ini.setValue(u"permanentSuperAdminEmails"_s, u" Root@Velkari.io , ops@velkari.io,"_s);
        ini.setValue(u"stunServer1"_s, u"stun:a.example:19302"_s);
        const Settings s = Settings::fromQSettings(ini);
        // The slash is added on reading. Without it, resolving a relative path against the address
        // would replace "app" instead of going below it.
        QCOMPARE(s.baseUri(), QUrl(u"https://chat.example/app/"_s));
        QCOMPARE(s.permanentSuperAdminEmails(), (QSet<QString>{u"root@velkari.io"_s, u"ops@velkari.io"_s}));
        QCOMPARE(s.stunServer1(), u"stun:a.example:19302"_s);
        // The servers fall back one by one: setting the first leaves the second at its default.
        QCOMPARE(s.stunServer2(), u"stun:stun1.l.google.com:19302"_s);
        // Changes the stored value after s was read. A text that is no usable address leads back
        // to the default instead of an invalid address.
        ini.setValue(u"baseUri"_s, u"not a url"_s);
        QCOMPARE(Settings::fromQSettings(ini).baseUri(), QUrl(u"http://localhost:8080/"_s));
    }

    void gadgetPropertiesReadByName()
    {
        const AppUser u = AppUser::fromJson(json(R"({"id":3,"nickname":"n"})"));
        const QMetaObject &mo = AppUser::staticMetaObject;
        // Properties are found by their text name at run time, so renaming one is not caught by
        // the compiler but by this lookup.
        QCOMPARE(mo.property(mo.indexOfProperty("nickname")).readOnGadget(&u).toString(), u"n"_s);
        // An optional field without a value appears as an invalid QVariant, not as an empty text.
        QVERIFY(!mo.property(mo.indexOfProperty("displayName")).readOnGadget(&u).isValid());
        // Records expose no setter through the meta-object for the id, so generic code can read it
        // but not change it.
        QVERIFY(!mo.property(mo.indexOfProperty("id")).isWritable());
    }
};

// Runs with QCoreApplication and needs no display. The generated .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RecordsTest)
#include "test_records.moc"
