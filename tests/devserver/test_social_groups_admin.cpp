// Search, friends, blocks, reports, groups with invitations and voice rooms, and the
// administration rights of "Admin" and "SuperAdmin", over real HTTP.
// Case tables here read best one case per line, so the formatter leaves this file alone.
// clang-format off
#include "rest_client.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace velkari::devserver;
using namespace velkari::devserver::test;

// Signs up accounts on one running server and drives them through REST calls, checking mostly the
// status code of each step. The server is created once and shared, so accounts from earlier tests
// are still present in later ones; every test signs up its own users under distinct names to keep
// searches and counts predictable. Within a test the order matters, because each request builds on
// the state left by the one before, and a failed check ends that test.
class TestSocialGroupsAdmin : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that the server is destroyed before its directory is removed.
    std::unique_ptr<ServerFixture> m_fx;

private slots:
    // Qt Test calls this once before the first test, not before each one.
    void initTestCase() { m_fx = std::make_unique<ServerFixture>(m_dir.path()); }

    // The first term lies inside "Aktarıcı", so matching is not limited to the start of a name. As
    // SQL LIKE wildcards, "%" and "_" would match the accounts that exist here; zero hits show
    // they are not treated that way. An empty query finds nobody, not everybody.
    void searchTakesTextLiterally_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<int>("hits");
        QTest::newRow("part of a name") << "ktarı" << 1;
        QTest::newRow("percent matches only itself") << "%" << 0;
        QTest::newRow("underscore matches only itself") << "_" << 0;
        QTest::newRow("sql-like") << "' OR '1'='1" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void searchTakesTextLiterally()
    {
        QFETCH(QString, q);
        QFETCH(int, hits);
        // This function runs once per row, so the accounts are kept in statics. Signing up anew
        // each time would add another "Aktarıcı" per row, and the expected single hit would depend
        // on the row order.
        static bool made = false;
        static std::optional<ServerFixture::SignedIn> searcher;
        if (!made) {
            made = true;
            m_fx->signUp(QStringLiteral("Aktarıcı"));
            searcher.emplace(m_fx->signUp(QStringLiteral("Arayan")));
        }
        // Encoding keeps the term intact inside the URL: "%" travels as "%25" and "ı" as "%C4%B1".
        // The encoded form is pure ASCII, so fromLatin1 loses nothing.
        const Response r = searcher->client->get(QStringLiteral("users/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q)));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().toArray().size(), hits);
        // Ordinary users must not see addresses in search hits; the admin panel in
        // reportsAndModeration does include them.
        for (const auto &u : r.data().toArray())
            QVERIFY(!u.toObject().contains(QStringLiteral("email")));
    }

    // The statuses separate the kinds of refusal: 409 for a state that already holds, 400 for
    // acting on oneself, 404 for a code or relation that does not exist, and 403 for being
    // blocked.
    void friendsAndBlocks()
    {
        auto a = m_fx->signUp(QStringLiteral("Dost"));
        auto b = m_fx->signUp(QStringLiteral("Komsu"));
        const QString bc = b.user.velkariCode;
        Response r = a.client->post(QStringLiteral("friends/") + bc);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("isFriend")).toBool(), true);
        QCOMPARE(a.client->post(QStringLiteral("friends/") + bc).status, 409);
        QCOMPARE(a.client->post(QStringLiteral("friends/") + a.user.velkariCode).status, 400);
        QCOMPARE(a.client->post(QStringLiteral("friends/VKNOBODY")).status, 404);
        // The encoded slashes must stay part of the code, which then simply matches no user, and
        // must not be read as path segments.
        QCOMPARE(a.client->post(QStringLiteral("friends/..%2F..%2Fetc%2Fpasswd")).status, 404);
        // Friendship is mutual.
        QCOMPARE(b.client->get(QStringLiteral("chats")).object().value(QStringLiteral("friends")).toArray().at(0).toObject()
                     .value(QStringLiteral("velkariCode")).toString(), a.user.velkariCode);
        // isFriend in a search hit depends on who is asking. Taking the first hit relies on
        // "Komsu" being used for one account only on the shared server.
        const QJsonArray found = a.client->get(QStringLiteral("users/search?q=Komsu")).data().toArray();
        QCOMPARE(found.at(0).toObject().value(QStringLiteral("isFriend")).toBool(), true);

        // Blocking also ends the friendship for both sides: the friend list of b becomes empty,
        // and a finds nothing left to remove (404). While the block stands, b cannot befriend a
        // again (403).
        QCOMPARE(a.client->post(QStringLiteral("blocks/") + bc).status, 200);
        QCOMPARE(a.client->post(QStringLiteral("blocks/") + bc).status, 409);
        QCOMPARE(b.client->get(QStringLiteral("chats")).object().value(QStringLiteral("friends")).toArray().size(), 0);
        QCOMPARE(b.client->post(QStringLiteral("friends/") + a.user.velkariCode).status, 403);
        QCOMPARE(a.client->del(QStringLiteral("friends/") + bc).status, 404);
        QCOMPARE(a.client->del(QStringLiteral("blocks/") + bc).status, 200);
        QCOMPARE(a.client->del(QStringLiteral("blocks/") + bc).status, 404);
        // Lifting the block does not bring the friendship back. If it did, this request would get
        // 409, as the repeated one did above.
        QCOMPARE(b.client->post(QStringLiteral("friends/") + a.user.velkariCode).status, 200);
        QCOMPARE(b.client->del(QStringLiteral("friends/") + a.user.velkariCode).status, 200);
    }

    // Follows one group from creation to deletion with three roles: its owner, a guest who is
    // invited, joins and is removed, and a stranger who stays outside and is refused throughout.
    void groupsInvitationsAndRooms()
    {
        auto owner = m_fx->signUp(QStringLiteral("Sahip"));
        auto guest = m_fx->signUp(QStringLiteral("Konuk"));
        auto stranger = m_fx->signUp(QStringLiteral("Yabanci"));
        // A name made only of spaces counts as empty.
        QCOMPARE(owner.client->postForm(QStringLiteral("groups"), {{QStringLiteral("Name"), "   "}}).status, 400);
        Response r = owner.client->postForm(QStringLiteral("groups"), {{QStringLiteral("Name"), "Gezginler"},
                                                                       {QStringLiteral("GroupPhoto"), tinyPng(), QStringLiteral("g.png")}});
        QCOMPARE(r.status, 200);
        const qint64 group = r.object().value(QStringLiteral("id")).toInteger();
        QCOMPARE(r.object().value(QStringLiteral("ownerId")).toInteger(), owner.user.id);
        QCOMPARE(owner.client->download(r.object().value(QStringLiteral("photoUrl")).toString()).body, tinyPng());
        // The photo of a group is visible to its members only; knowing the URL is not enough.
        QCOMPARE(stranger.client->download(r.object().value(QStringLiteral("photoUrl")).toString()).status, 403);

        const QString invitations = QStringLiteral("groups/%1/invitations").arg(group);
        QCOMPARE(stranger.client->post(invitations, {{QStringLiteral("velkariCode"), guest.user.velkariCode}}).status, 403);
        QCOMPARE(owner.client->post(invitations, {{QStringLiteral("velkariCode"), guest.user.velkariCode}}).status, 200);
        // A second invitation conflicts with the pending one, and the next line shows the same 409
        // for somebody who is already a member.
        QCOMPARE(owner.client->post(invitations, {{QStringLiteral("velkariCode"), guest.user.velkariCode}}).status, 409);
        QCOMPARE(owner.client->post(invitations, {{QStringLiteral("velkariCode"), owner.user.velkariCode}}).status, 409);
        const QJsonObject invitation = guest.client->get(QStringLiteral("chats")).object().value(QStringLiteral("invitations")).toArray().at(0).toObject();
        QCOMPARE(invitation.value(QStringLiteral("group")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Gezginler"));
        QVERIFY(!invitation.value(QStringLiteral("expiresAtUtc")).toString().isEmpty());
        const qint64 invitationId = invitation.value(QStringLiteral("id")).toInteger();
        // Someone else's invitation is answered with 404, as if the id did not exist, and not with
        // 403. The attempt must leave the invitation usable for the guest below.
        QCOMPARE(stranger.client->post(QStringLiteral("invitations/%1/accept").arg(invitationId)).status, 404);
        // Being invited gives no access yet. The same request succeeds after accepting, and then
        // lists two members, the owner and the guest.
        QCOMPARE(guest.client->get(QStringLiteral("chats/groups/%1").arg(group)).status, 403);
        QCOMPARE(guest.client->post(QStringLiteral("invitations/%1/accept").arg(invitationId)).status, 200);
        QCOMPARE(guest.client->get(QStringLiteral("chats/groups/%1").arg(group)).object().value(QStringLiteral("members")).toArray().size(), 2);

        const QString rooms = QStringLiteral("groups/%1/voice-rooms").arg(group);
        QCOMPARE(stranger.client->post(rooms, {{QStringLiteral("name"), QStringLiteral("Oda")}}).status, 403);
        QCOMPARE(guest.client->post(rooms, {{QStringLiteral("name"), QString()}}).status, 400);
        // An ordinary member may open a room; ownership is not required.
        r = guest.client->post(rooms, {{QStringLiteral("name"), QStringLiteral("Sohbet")}});
        QCOMPARE(r.status, 200);
        const qint64 room = r.object().value(QStringLiteral("id")).toInteger();
        const QJsonArray listed = owner.client->get(QStringLiteral("chats/groups/%1").arg(group)).object().value(QStringLiteral("voiceRooms")).toArray();
        QCOMPARE(listed.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Sohbet"));
        // The owner can delete a room that the guest created. With group 7 and room 3 the path
        // becomes "groups/7/voice-rooms/3"; chaining arg() works because the text in rooms has no
        // placeholder left.
        QCOMPARE(owner.client->del(QStringLiteral("%1/%2").arg(rooms).arg(room)).status, 200);
        QCOMPARE(owner.client->del(QStringLiteral("%1/%2").arg(rooms).arg(room)).status, 404);

        QCOMPARE(guest.client->del(QStringLiteral("groups/%1/members/%2").arg(group).arg(owner.user.id)).status, 403);
        // The owner cannot walk out of the group; deleting it, as done below, is the way to end
        // it.
        QCOMPARE(owner.client->post(QStringLiteral("groups/%1/leave").arg(group)).status, 400);
        QCOMPARE(owner.client->del(QStringLiteral("groups/%1/members/%2").arg(group).arg(stranger.user.id)).status, 404);
        // Removal takes effect at once: the guest's next read of the group is refused. From here
        // on the guest is a former member, so the 403 on deleting the group is not a test of a
        // current member's rights.
        QCOMPARE(owner.client->del(QStringLiteral("groups/%1/members/%2").arg(group).arg(guest.user.id)).status, 200);
        QCOMPARE(guest.client->get(QStringLiteral("chats/groups/%1").arg(group)).status, 403);
        QCOMPARE(guest.client->del(QStringLiteral("groups/%1").arg(group)).status, 403);
        QCOMPARE(owner.client->del(QStringLiteral("groups/%1").arg(group)).status, 200);
        // After deletion even the owner gets 404. An id that is not a number gets the same answer,
        // not a 400.
        QCOMPARE(owner.client->get(QStringLiteral("chats/groups/%1").arg(group)).status, 404);
        QCOMPARE(owner.client->get(QStringLiteral("chats/groups/abc")).status, 404);
    }

    // The second argument of signUp sets the role. Two plain Admins are needed to show that they
    // cannot act on each other, while the SuperAdmin can.
    void reportsAndModeration()
    {
        auto super = m_fx->signUp(QStringLiteral("Ust"), QStringLiteral("SuperAdmin"));
        auto admin = m_fx->signUp(QStringLiteral("Yonetici"), QStringLiteral("Admin"));
        auto other = m_fx->signUp(QStringLiteral("Diger"), QStringLiteral("Admin"));
        auto user = m_fx->signUp(QStringLiteral("Sikayetci"));
        auto target = m_fx->signUp(QStringLiteral("Hedef"));

        // Refused because the evidence image is missing; the next request differs only by adding
        // it.
        QCOMPARE(user.client->postForm(QStringLiteral("reports"), {{QStringLiteral("UserCode"), target.user.velkariCode.toUtf8()},
                                                                    {QStringLiteral("Reason"), "spam"}}).status, 400);
        QCOMPARE(user.client->postForm(QStringLiteral("reports"), {{QStringLiteral("UserCode"), target.user.velkariCode.toUtf8()},
                                                                    {QStringLiteral("Reason"), "spam"},
                                                                    {QStringLiteral("EvidenceImage"), tinyPng(), QStringLiteral("kanit.png")}}).status, 200);

        QCOMPARE(user.client->get(QStringLiteral("admin")).status, 403);
        const QJsonObject panel = admin.client->get(QStringLiteral("admin?q=Hedef")).object();
        QCOMPARE(panel.value(QStringLiteral("users")).toArray().size(), 1);
        QVERIFY(panel.value(QStringLiteral("users")).toArray().at(0).toObject().contains(QStringLiteral("email")));
        // Only one report has been accepted on this server so far, so the first entry is the one
        // filed above. Another test that files reports before this one would upset this and the
        // empty list checked below.
        const QJsonObject report = panel.value(QStringLiteral("reports")).toArray().at(0).toObject();
        QCOMPARE(report.value(QStringLiteral("reason")).toString(), QStringLiteral("spam"));
        QCOMPARE(report.value(QStringLiteral("reportedUser")).toObject().value(QStringLiteral("id")).toInteger(), target.user.id);
        QCOMPARE(admin.client->download(report.value(QStringLiteral("evidenceUrl")).toString()).body, tinyPng());
        // Even the person who uploaded the evidence cannot fetch it; it is open to administrators.
        QCOMPARE(user.client->download(report.value(QStringLiteral("evidenceUrl")).toString()).status, 403);
        const QString resolve = QStringLiteral("admin/reports/%1/resolve").arg(report.value(QStringLiteral("id")).toInteger());
        // The note may be empty. Resolving again conflicts, and the panel then lists no reports,
        // so it shows only open ones.
        QCOMPARE(admin.client->post(resolve, {{QStringLiteral("note"), QString()}}).status, 200);
        QCOMPARE(admin.client->post(resolve, {{QStringLiteral("note"), QString()}}).status, 409);
        QCOMPARE(admin.client->get(QStringLiteral("admin")).object().value(QStringLiteral("reports")).toArray().size(), 0);

        // Returns just the status, so that the cases below read as a table of who bans whom.
        auto ban = [](RestClient &c, qint64 id) {
            return c.post(QStringLiteral("admin/users/%1/ban").arg(id), {{QStringLiteral("reason"), QStringLiteral("kural ihlali")}}).status;
        };
        QCOMPARE(ban(*user.client, target.user.id), 403);
        QCOMPARE(ban(*admin.client, other.user.id), 403);   // an Admin cannot moderate administrators
        QCOMPARE(ban(*admin.client, super.user.id), 403);
        // Banning oneself is a bad request (400), not a missing right (403).
        QCOMPARE(ban(*admin.client, admin.user.id), 400);
        QCOMPARE(ban(*admin.client, 999999), 404);
        QCOMPARE(ban(*admin.client, target.user.id), 200);
        QCOMPARE(ban(*admin.client, target.user.id), 409);
        // Uses the token the target got at sign-up, before the ban, so a 401 here means existing
        // sessions were cut off and not only new logins.
        QCOMPARE(target.client->get(QStringLiteral("me")).status, 401);  // its sessions ended
        QCOMPARE(admin.client->post(QStringLiteral("admin/users/%1/unban").arg(target.user.id)).status, 200);
        QCOMPARE(admin.client->post(QStringLiteral("admin/users/%1/unban").arg(target.user.id)).status, 409);
        // The same account an Admin could not ban a few lines above can be banned by a SuperAdmin.
        QCOMPARE(ban(*super.client, other.user.id), 200);

        QCOMPARE(admin.client->post(QStringLiteral("admin/promote"), {{QStringLiteral("email"), QStringLiteral("x@y.z")}}).status, 403);
        // The address is read from the admin search, where "Sikayetci" has to match this one
        // account.
        const QString userEmail = admin.client->get(QStringLiteral("admin?q=Sikayetci")).object().value(QStringLiteral("users"))
                                      .toArray().at(0).toObject().value(QStringLiteral("email")).toString();
        // Promotion finds the account whatever the letter case of the address. The repeat with the
        // original spelling hits the same account and conflicts.
        QCOMPARE(super.client->post(QStringLiteral("admin/promote"), {{QStringLiteral("email"), userEmail.toUpper()}}).status, 200);
        QCOMPARE(super.client->post(QStringLiteral("admin/promote"), {{QStringLiteral("email"), userEmail}}).status, 409);
        // The session opened before the promotion was refused this page earlier and may now open
        // it, so the role takes effect without signing in again.
        QCOMPARE(user.client->get(QStringLiteral("admin")).status, 200);

        // Comes last because the target is needed by the earlier steps. After deletion its code no
        // longer opens a chat, and a second delete finds nothing.
        QCOMPARE(admin.client->del(QStringLiteral("admin/users/%1").arg(target.user.id)).status, 200);
        QCOMPARE(admin.client->get(QStringLiteral("chats/direct/") + target.user.velkariCode).status, 404);
        QCOMPARE(admin.client->del(QStringLiteral("admin/users/%1").arg(target.user.id)).status, 404);
    }
};

// The clients and the server use HTTP and need an application object, but no GUI.
QTEST_GUILESS_MAIN(TestSocialGroupsAdmin)
#include "test_social_groups_admin.moc"
