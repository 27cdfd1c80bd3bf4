// Conversations over real HTTP: direct and group messages, attachments served only
// to those who may see them, paging, read receipts and unread counts, blocks, upload
// limits and broken multipart bodies that must leave nothing behind.
// Case tables here read best one case per line, so the formatter leaves this file alone.
// clang-format off
#include "rest_client.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace velkari::devserver;
using namespace velkari::devserver::test;

namespace {
// The form for a plain text message to one person. The text is passed as raw bytes, so callers can
// send padding and non-ASCII characters exactly as written.
QList<Part> direct(const QString &code, const QByteArray &text)
{
    return {{QStringLiteral("ReceiverCode"), code.toUtf8()}, {QStringLiteral("Content"), text}};
}

// Reads the unread count for one contact from the chat overview. It gives -1 when the contact is
// not listed, so a missing entry cannot pass for a count of 0; a failed request ends in -1 as
// well, through the empty array.
int contactUnread(RestClient &c, const QString &code)
{
    const QJsonArray contacts = c.get(QStringLiteral("chats")).object().value(QStringLiteral("contacts")).toArray();
    for (const auto &v : contacts) {
        if (v.toObject().value(QStringLiteral("velkariCode")).toString() == code)
            return v.toObject().value(QStringLiteral("unread")).toInt();
    }
    return -1;
}
} // namespace

class TestConversations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Comes after m_dir so that the server is destroyed before its directory is deleted.
    std::unique_ptr<ServerFixture> m_fx;

    // Counts the files lying directly in the server's "files" directory, without descending
    // further. A directory that does not exist yet counts as 0.
    int storedFiles() const { return int(QDir(m_dir.filePath(QStringLiteral("files"))).entryList(QDir::Files).size()); }

private slots:
    void initTestCase()
    {
        DevServer::Options o;
        // Keeps the oversized uploads small. The limit also appears in the expected messages of
        // rejectedSendsLeaveNothing_data(), so the two must change together.
        o.maxUploadMb = 1;
        m_fx = std::make_unique<ServerFixture>(m_dir.path(), o);
    }

    void directMessagesAndUnread()
    {
        auto a = m_fx->signUp(QStringLiteral("Ali"));
        auto b = m_fx->signUp(QStringLiteral("Berk"));
        // Sent with padding on both sides; the answer must hold the trimmed text.
        Response r = a.client->postForm(QStringLiteral("messages"), direct(b.user.velkariCode, "  Selam Berk  "));
        QCOMPARE(r.status, 200);
        const QJsonObject sent = r.object();
        QCOMPARE(sent.value(QStringLiteral("content")).toString(), QStringLiteral("Selam Berk"));
        QCOMPARE(sent.value(QStringLiteral("senderId")).toInteger(), a.user.id);
        QCOMPARE(sent.value(QStringLiteral("receiverId")).toInteger(), b.user.id);
        QCOMPARE(sent.value(QStringLiteral("sender")).toObject().value(QStringLiteral("velkariCode")).toString(), a.user.velkariCode);
        // The trailing Z marks the time as UTC, so clients need not guess a time zone.
        QVERIFY(sent.value(QStringLiteral("sentAt")).toString().endsWith(QLatin1Char('Z')));
        // isNull() is false for a missing key, so this also demands that mediaUrl is present with
        // an explicit null.
        QVERIFY(sent.value(QStringLiteral("mediaUrl")).isNull());
        a.client->postForm(QStringLiteral("messages"), direct(b.user.velkariCode, "İkinci"));

        QCOMPARE(contactUnread(*b.client, a.user.velkariCode), 2);
        QCOMPARE(b.client->get(QStringLiteral("chats")).object().value(QStringLiteral("unreadTotal")).toInt(), 2);
        QCOMPARE(contactUnread(*a.client, b.user.velkariCode), 0);  // own messages are never unread

        const QJsonObject thread = b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode + QStringLiteral("?take=50")).object();
        QCOMPARE(thread.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInteger(), a.user.id);
        // A conversation partner sees the other's public profile, and the e-mail address must not
        // be part of it.
        QVERIFY(!thread.value(QStringLiteral("user")).toObject().contains(QStringLiteral("email")));
        QCOMPARE(thread.value(QStringLiteral("isBlocked")).toBool(), false);
        const QJsonArray messages = thread.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        // Messages come oldest first, so index 1 of the two is the newer one and supplies the
        // highest id.
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("İkinci"));
        const qint64 lastId = messages.at(1).toObject().value(QStringLiteral("id")).toInteger();

        // Marks as read up to just below the newest id. That covers the first message and leaves
        // the second, so the count drops from 2 to 1.
        QCOMPARE(b.client->post(QStringLiteral("chats/direct/%1/read").arg(a.user.velkariCode),
                                {{QStringLiteral("lastMessageId"), lastId - 1}}).status, 200);
        QCOMPARE(contactUnread(*b.client, a.user.velkariCode), 1);
        // A receipt beyond the newest message cannot pre-read later ones.
        QCOMPARE(b.client->post(QStringLiteral("chats/direct/%1/read").arg(a.user.velkariCode),
                                {{QStringLiteral("lastMessageId"), 1e12}}).status, 200);
        // The far too large id clears the count, but the message sent next must still count as
        // unread. Had the server stored the id as given, the count would stay at 0.
        QCOMPARE(contactUnread(*b.client, a.user.velkariCode), 0);
        a.client->postForm(QStringLiteral("messages"), direct(b.user.velkariCode, "Üçüncü"));
        QCOMPARE(contactUnread(*b.client, a.user.velkariCode), 1);
        // An id that is not a number is refused instead of being read as 0.
        QCOMPARE(b.client->post(QStringLiteral("chats/direct/%1/read").arg(a.user.velkariCode),
                                {{QStringLiteral("lastMessageId"), QStringLiteral("yok")}}).status, 400);
    }

    // Walks a thread of 12 messages from the newest page back to the oldest and checks that
    // nothing is lost, repeated or out of order at the page borders.
    void paging()
    {
        auto a = m_fx->signUp(QStringLiteral("Sayfa"));
        auto b = m_fx->signUp(QStringLiteral("Okur"));
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(a.client->postForm(QStringLiteral("messages"), direct(b.user.velkariCode, QByteArray::number(i))).status, 200);
        QStringList seen;
        QString query = QStringLiteral("?take=5");
        int pages = 0;
        while (true) {
            const QJsonObject page = b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode + query).object();
            QStringList texts;
            for (const auto &m : page.value(QStringLiteral("messages")).toArray())
                texts.append(m.toObject().value(QStringLiteral("content")).toString());
            // Pages run backwards in time but are ordered oldest first inside, so each one goes in
            // front: 8 to 12, then 3 to 7, then 1 and 2.
            seen = texts + seen;
            ++pages;
            // The last page says so twice, with hasMore false and an explicit null for the next
            // id. The loop ends on hasMore alone.
            if (!page.value(QStringLiteral("hasMore")).toBool()) {
                QVERIFY(page.value(QStringLiteral("nextBeforeId")).isNull());
                break;
            }
            // The server's own cursor is passed back unchanged, and the next page holds messages
            // older than it.
            query = QStringLiteral("?take=5&beforeId=%1").arg(page.value(QStringLiteral("nextBeforeId")).toInteger());
        }
        // 12 messages at 5 a page make 5, 5 and 2. The short last page must already report the
        // end, without an extra empty request.
        QCOMPARE(pages, 3);
        QStringList expected;
        for (int i = 1; i <= 12; ++i)
            expected.append(QString::number(i));
        QCOMPARE(seen, expected);
        // Bad paging values get 400 and are not replaced by defaults. The last one begins with a
        // valid number, so the whole value has to be parsed.
        for (const char *bad : {"?take=abc", "?take=0", "?beforeId=-4", "?beforeId=1;DROP TABLE messages"})
            QCOMPARE(b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode + QLatin1String(bad)).status, 400);
        // Without a take value, the default page is large enough for all 12.
        QCOMPARE(b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode).object()
                     .value(QStringLiteral("messages")).toArray().size(), 12);
    }

    void attachmentsAreServedOnlyToParticipants()
    {
        auto a = m_fx->signUp(QStringLiteral("Resim"));
        auto b = m_fx->signUp(QStringLiteral("Bakan"));
        auto outsider = m_fx->signUp(QStringLiteral("Yabanci"));
        // The file name carries a path; just the last component may survive as originalFileName.
        // No Content part is sent, so the content comes back as null.
        Response r = a.client->postForm(QStringLiteral("messages"),
                                        {{QStringLiteral("ReceiverCode"), b.user.velkariCode.toUtf8()},
                                         {QStringLiteral("Attachment"), tinyPng(), QStringLiteral("../../etc/foto.png")}});
        QCOMPARE(r.status, 200);
        const QJsonObject picture = r.object();
        QCOMPARE(picture.value(QStringLiteral("fileType")).toString(), QStringLiteral("image"));
        QCOMPARE(picture.value(QStringLiteral("originalFileName")).toString(), QStringLiteral("foto.png"));
        QVERIFY(picture.value(QStringLiteral("content")).isNull());
        const QString media = picture.value(QStringLiteral("mediaUrl")).toString();
        const QString download = picture.value(QStringLiteral("downloadUrl")).toString();
        QVERIFY(!media.isEmpty() && !download.isEmpty());

        // Each attachment has two addresses: media serves it with its picture type for showing,
        // download sends it with an attachment disposition for saving.
        r = b.client->download(media);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, tinyPng());
        QCOMPARE(r.header("content-type"), QByteArray("image/png"));
        r = b.client->download(download);
        QCOMPARE(r.body, tinyPng());
        QVERIFY(r.header("content-disposition").startsWith("attachment"));
        // A signed-in outsider gets 404 and not 403, so the answer does not confirm that the file
        // exists. Without any session it is 401.
        QCOMPARE(outsider.client->download(media).status, 404);
        QCOMPARE(outsider.client->download(download).status, 404);
        RestClient anonymous(m_fx->server->baseUrl());
        QCOMPARE(anonymous.download(download).status, 401);

        // Plain text under a .png name: the type follows the content, so it becomes a file, with a
        // download address but no media address.
        r = a.client->postForm(QStringLiteral("messages"),
                               {{QStringLiteral("ReceiverCode"), b.user.velkariCode.toUtf8()},
                                {QStringLiteral("Content"), "notlar"},
                                {QStringLiteral("Attachment"), "düz metin", QStringLiteral("notlar.png")}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("fileType")).toString(), QStringLiteral("file"));
        QVERIFY(r.object().value(QStringLiteral("mediaUrl")).isNull());
        const QString fileUrl = r.object().value(QStringLiteral("downloadUrl")).toString();
        QCOMPARE(b.client->download(fileUrl).body, QByteArray("düz metin"));
        // Turning the download address into its media form by hand must not get round that, even
        // for the rightful receiver.
        QCOMPARE(b.client->download(QString(fileUrl).replace(QLatin1String("download"), QLatin1String("media"))).status, 404);
    }

    // Each row is a send that must be refused. The second column selects the branch in
    // rejectedSendsLeaveNothing(), and the expected texts are the ones a user would see.
    void rejectedSendsLeaveNothing_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "empty" << 400 << "Boş mesaj gönderilemez.";
        QTest::newRow("both targets") << "both" << 400 << "Mesaj için bir alıcı ya da grup belirtilmeli.";
        QTest::newRow("unknown receiver") << "unknown" << 404 << "Kullanıcı bulunamadı.";
        QTest::newRow("to self") << "self" << 400 << "Kendinle sohbet başlatamazsın.";
        QTest::newRow("not a member") << "group" << 403 << "Bu grubun üyesi değilsin.";
        // The first goes just past the file limit, the second sends a body about three times as
        // large. Both must give the same status and text, wherever in the upload the server stops.
        QTest::newRow("oversized") << "oversized" << 413 << "Dosya çok büyük. En fazla 1 MB yüklenebilir.";
        QTest::newRow("far oversized body") << "huge" << 413 << "Dosya çok büyük. En fazla 1 MB yüklenebilir.";
        // Both directions of a block give the same text, so it does not tell the sender who
        // blocked whom.
        QTest::newRow("blocked by receiver") << "blocked" << 403 << "Bu kullanıcıyla mesajlaşamazsın.";
        QTest::newRow("receiver blocked") << "blocking" << 403 << "Bu kullanıcıyla mesajlaşamazsın.";
        QTest::newRow("broken multipart") << "broken" << 400 << "Form verisi okunamadı.";
        QTest::newRow("json instead of form") << "json" << 400 << "Form verisi okunamadı.";
    }
    void rejectedSendsLeaveNothing()
    {
        QFETCH(QString, scenario);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto a = m_fx->signUp(QStringLiteral("Gonderen"));
        auto b = m_fx->signUp(QStringLiteral("Alan"));
        auto other = m_fx->signUp(QStringLiteral("Sahip"));
        // Taken after the sign-ups and compared as a difference, because the directory is shared
        // with the other rows and tests.
        const int filesBefore = storedFiles();
        const QByteArray code = b.user.velkariCode.toUtf8();
        // Attached in several scenarios where a text would do, so that a send refused after its
        // file was stored would show up in the file count.
        const Part picture{QStringLiteral("Attachment"), tinyPng(), QStringLiteral("a.png")};
        Response r;
        if (scenario == QLatin1String("empty")) {
            r = a.client->postForm(QStringLiteral("messages"), {{QStringLiteral("ReceiverCode"), code}, {QStringLiteral("Content"), "   "}});
        } else if (scenario == QLatin1String("both")) {
            // Naming a receiver and a group together is refused for the combination, so it does
            // not matter whether group 1 exists.
            r = a.client->postForm(QStringLiteral("messages"),
                                   {{QStringLiteral("ReceiverCode"), code}, {QStringLiteral("GroupId"), "1"}, picture});
        } else if (scenario == QLatin1String("unknown")) {
            r = a.client->postForm(QStringLiteral("messages"), {{QStringLiteral("ReceiverCode"), "VK' OR 1=1 --"}, picture});
        } else if (scenario == QLatin1String("self")) {
            r = a.client->postForm(QStringLiteral("messages"), {{QStringLiteral("ReceiverCode"), a.user.velkariCode.toUtf8()}, picture});
        } else if (scenario == QLatin1String("group")) {
            // The group belongs to a third user and the sender was never invited, which makes the
            // sender a non-member of a group that does exist.
            const qint64 group = other.client->postForm(QStringLiteral("groups"), {{QStringLiteral("Name"), "Kapalı"}})
                                     .object().value(QStringLiteral("id")).toInteger();
            r = a.client->postForm(QStringLiteral("messages"), {{QStringLiteral("GroupId"), QByteArray::number(group)}, picture});
        } else if (scenario == QLatin1String("oversized")) {
            // 1024 * 1024 + 1 bytes is a single byte over the 1 MB limit.
            r = a.client->postForm(QStringLiteral("messages"),
                                   {{QStringLiteral("ReceiverCode"), code},
                                    {QStringLiteral("Attachment"), QByteArray(1024 * 1024 + 1, 'x'), QStringLiteral("big.bin")}});
        } else if (scenario == QLatin1String("huge")) {
            r = a.client->postForm(QStringLiteral("messages"),
                                   {{QStringLiteral("ReceiverCode"), code},
                                    {QStringLiteral("Attachment"), QByteArray(3 * 1024 * 1024, 'x'), QStringLiteral("big.bin")}});
        } else if (scenario == QLatin1String("blocked") || scenario == QLatin1String("blocking")) {
            // In "blocked" the receiver blocks the sender; in "blocking" the sender blocks the
            // receiver. The message goes from a to b either way.
            RestClient &blocker = scenario == QLatin1String("blocked") ? *b.client : *a.client;
            const QString target = scenario == QLatin1String("blocked") ? a.user.velkariCode : b.user.velkariCode;
            QCOMPARE(blocker.post(QStringLiteral("blocks/") + target).status, 200);
            r = a.client->postForm(QStringLiteral("messages"), {{QStringLiteral("ReceiverCode"), code}, picture});
            // Read from the receiver's side, isBlocked reports just the reader's own block: true
            // when b did the blocking, false when a did.
            QCOMPARE(b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode).object().value(QStringLiteral("isBlocked")).toBool(),
                     scenario == QLatin1String("blocked"));
        } else if (scenario == QLatin1String("broken")) {
            // The body stops after the picture bytes without the closing boundary. The receiver
            // part is complete and the file part has begun, so a parser that stores as it reads
            // would have something to clean up.
            r = a.client->raw("POST", QStringLiteral("messages"), "multipart/form-data; boundary=zz",
                              "--zz\r\nContent-Disposition: form-data; name=\"ReceiverCode\"\r\n\r\n" + code
                                  + "\r\n--zz\r\nContent-Disposition: form-data; name=\"Attachment\"; filename=\"a.png\"\r\n\r\n"
                                  + tinyPng());
        } else {
            // Reached by "json", and by any scenario name the branches above do not know.
            r = a.client->raw("POST", QStringLiteral("messages"), "application/json", "{\"ReceiverCode\":\"" + code + "\"}");
        }
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        // Checked for every scenario: no file is left over and the receiver's thread holds no
        // message.
        QCOMPARE(storedFiles(), filesBefore);
        QCOMPARE(b.client->get(QStringLiteral("chats/direct/") + a.user.velkariCode).object()
                     .value(QStringLiteral("messages")).toArray().size(), 0);
        // Refusing a huge or broken body must not take the server down or end the sender's
        // session.
        QCOMPARE(a.client->get(QStringLiteral("me")).status, 200);  // the server is still there
    }

    void groupMessagesAndDeletion()
    {
        auto owner = m_fx->signUp(QStringLiteral("Kurucu"));
        auto member = m_fx->signUp(QStringLiteral("Uye"));
        const qint64 group = owner.client->postForm(QStringLiteral("groups"), {{QStringLiteral("Name"), "Kulüp"}})
                                 .object().value(QStringLiteral("id")).toInteger();
        QCOMPARE(owner.client->post(QStringLiteral("groups/%1/invitations").arg(group),
                                    {{QStringLiteral("velkariCode"), member.user.velkariCode}}).status, 200);
        // The member was just created and invited once, so the first invitation in the overview is
        // the right one.
        const qint64 invitation = member.client->get(QStringLiteral("chats")).object().value(QStringLiteral("invitations"))
                                      .toArray().at(0).toObject().value(QStringLiteral("id")).toInteger();
        QCOMPARE(member.client->post(QStringLiteral("invitations/%1/accept").arg(invitation)).status, 200);

        Response r = member.client->postForm(QStringLiteral("messages"),
                                             {{QStringLiteral("GroupId"), QByteArray::number(group)}, {QStringLiteral("Content"), "Merhaba grup"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("groupId")).toInteger(), group);
        const qint64 messageId = r.object().value(QStringLiteral("id")).toInteger();
        const QJsonObject dashboard = owner.client->get(QStringLiteral("chats")).object();
        // The owner has just this one group, so index 0 is safe to read. The member's message
        // counts as unread both for the group and in the total.
        QCOMPARE(dashboard.value(QStringLiteral("groups")).toArray().at(0).toObject().value(QStringLiteral("unread")).toInt(), 1);
        QCOMPARE(dashboard.value(QStringLiteral("unreadTotal")).toInt(), 1);
        const QJsonObject thread = owner.client->get(QStringLiteral("chats/groups/%1").arg(group)).object();
        QCOMPARE(thread.value(QStringLiteral("members")).toArray().size(), 2);
        QCOMPARE(thread.value(QStringLiteral("messages")).toArray().size(), 1);
        // Reading up to the newest message clears the group's share of the total, just as for
        // direct threads.
        QCOMPARE(owner.client->post(QStringLiteral("chats/groups/%1/read").arg(group), {{QStringLiteral("lastMessageId"), messageId}}).status, 200);
        QCOMPARE(owner.client->get(QStringLiteral("chats")).object().value(QStringLiteral("unreadTotal")).toInt(), 0);

        // The sender and the group's owner may delete a message; other members may not.
        const qint64 ownMessage = owner.client->postForm(QStringLiteral("messages"),
                                                         {{QStringLiteral("GroupId"), QByteArray::number(group)},
                                                          {QStringLiteral("Content"), "sahibin mesajı"}})
                                      .object().value(QStringLiteral("id")).toInteger();
        // The refused delete is tried on the owner's message, because the member would be allowed
        // to delete their own.
        QCOMPARE(member.client->del(QStringLiteral("messages/%1").arg(ownMessage)).status, 403);
        QCOMPARE(owner.client->del(QStringLiteral("messages/%1").arg(messageId)).status, 200);
        // A second delete of the same message finds nothing and gives 404, not another 200.
        QCOMPARE(owner.client->del(QStringLiteral("messages/%1").arg(messageId)).status, 404);
        // Two messages were sent and one was deleted; the one left is the owner's, which the
        // member failed to delete.
        QCOMPARE(owner.client->get(QStringLiteral("chats/groups/%1").arg(group)).object()
                     .value(QStringLiteral("messages")).toArray().size(), 1);
        QCOMPARE(owner.client->get(QStringLiteral("chats/groups/999999")).status, 404);
    }
};

// Needs an event loop for the network but no display. The moc output is included last because it
// needs the full class definition above.
QTEST_GUILESS_MAIN(TestConversations)
#include "test_conversations.moc"
