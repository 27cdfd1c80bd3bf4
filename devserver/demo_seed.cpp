/*
 * Builds a small connected data set in one transaction: accounts first, then the friendships,
 * group, messages and report that refer to their ids. The first account's e-mail serves as the
 * mark that seeding has already happened. Pictures are drawn in memory and go through the same
 * file store as uploads, so their detected types are filled in the usual way.
 */
#include "demo_seed.h"

#include "crypto.h"
#include "server_core.h"

#include <QBuffer>
#include <QImage>

namespace velkari::devserver {

namespace {

// nickname may be null, which becomes a null QString; an empty role means a plain user.
struct DemoUser {
    const char *email;
    const char *name;
    const char *nickname;
    const char *role;
};

// Order matters: seedDemo() reads the new ids by position, pairs each entry with a colour, and
// looks up the first e-mail to tell whether the data exists. A new entry needs its own colour too.
const DemoUser kUsers[] = {
    {"superadmin@velkari.test", "Selin Yılmaz", "Selin", "SuperAdmin"},
    {"admin@velkari.test", "Ahmet Demir", "Ahmet", "Admin"},
    {"ayse@velkari.test", "Ayşe Kaya", "Ayşe", ""},
    {"mehmet@velkari.test", "Mehmet Öz", "Memo", ""},
    {"zeynep@velkari.test", "Zeynep Arslan", nullptr, ""},
};

// A small generated picture, so the demo needs no asset file.
QByteArray demoPicture(QColor color)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(color);
    // Draws a one-pixel white frame 8 pixels inside the 160 pixel square: i runs from 8 to 151,
    // and the two edges sit at 8 and 151.
    for (int i = 8; i < 152; ++i) {
        for (const int edge : {8, 151}) {
            image.setPixel(i, edge, qRgb(255, 255, 255));
            image.setPixel(edge, i, qRgb(255, 255, 255));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

void seedDemo(ServerCore &core)
{
    // Filled before the early return below, so the addresses are known on later starts as well.
    for (const auto &u : kUsers)
        core.demoEmails.append(QString::fromUtf8(u.email));
    // Testing one account is enough, because all of them are committed together.
    if (core.db.scalar(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {core.demoEmails.first()}).isValid())
        return;

    // The alphabet leaves out characters that are easily confused, such as l, I, O, 0 and 1, since
    // people may type this password by hand.
    if (core.options.demoPassword.isEmpty())
        core.options.demoPassword
            = crypto::randomText(14, QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
    core.demoPassword = core.options.demoPassword;
    // One Argon2 hash serves every demo account: they share the password anyway,
    // and hashing once keeps the start under a second.
    const QString hash = core.passwordHash(core.demoPassword);

    // A failure anywhere below rolls back every row, so the next start finds no first account and
    // seeds again.
    Transaction tx(core.db);
    QList<qint64> ids;
    const QColor colors[] = {QColor(0xFF6A00), QColor(0x3949AB), QColor(0x00897B), QColor(0x8E24AA), QColor(0x6D4C41)};
    int i = 0;
    for (const auto &u : kUsers) {
        const QString name = QString::fromUtf8(u.name);
        // i is raised here, before 25 + i is worked out below, so the five users get 26 to 30
        // while the colours use indexes 0 to 4.
        const auto photo = core.files.save(demoPicture(colors[i++]), QStringLiteral("avatar.png"));
        ids.append(core.insertUser(
            QString::fromUtf8(u.email), hash, name, u.nickname ? QString::fromUtf8(u.nickname) : QString(),
            QStringLiteral("Belirtmek istemiyorum"), 25 + i, QString::fromUtf8(u.role), true, photo.storedName));
    }
    const qint64 superAdmin = ids[0], admin = ids[1], ayse = ids[2], mehmet = ids[3], zeynep = ids[4];
    const qint64 now = ServerCore::nowMs();
    // A friendship is two rows, one for each direction, so a lookup by user_id finds it from
    // either side.
    auto friends = [&](qint64 a, qint64 b) {
        core.db.exec(QStringLiteral("INSERT INTO friends (user_id, friend_id, created_at) VALUES (?, ?, ?), (?, ?, ?)"),
                     {a, b, now, b, a, now});
    };
    friends(ayse, mehmet);
    friends(ayse, zeynep);
    friends(admin, ayse);

    const qint64 group
        = core.db.insert(QStringLiteral("INSERT INTO groups (name, owner_id, created_at) VALUES (?, ?, ?)"),
                         {QStringLiteral("Proje Ekibi"), ayse, now});
    // The owner needs a member row like anyone else. Zeynep is left out because she gets the open
    // invitation below.
    for (const qint64 member : {ayse, mehmet, admin})
        core.db.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, joined_at) VALUES (?, ?, ?)"),
                     {group, member, now});
    core.db.exec(QStringLiteral("INSERT INTO voice_rooms (group_id, name, creator_id, created_at) VALUES (?, ?, ?, ?)"),
                 {group, QStringLiteral("Toplantı Odası"), ayse, now});
    // The invitation runs for 7 days, 604,800,000 ms, the same span that the invite route grants.
    core.db.exec(
        QStringLiteral(
            "INSERT INTO invitations (group_id, user_id, inviter_id, created_at, expires_at) VALUES (?, ?, ?, ?, ?)"),
        {group, zeynep, ayse, now, now + 7LL * 24 * 3600 * 1000});

    // Inserts one message, direct or to a group: 0 for either target is stored as NULL, and so is
    // an empty text. The file columns are either all NULL or all filled from the stored upload.
    // Pass a time in every call, as the default is 0.
    auto message = [&](qint64 from, qint64 to, qint64 groupId, const QString &text, const QByteArray &file = {},
                       const QString &fileName = {}, qint64 at = 0) {
        StoredUpload stored;
        if (!file.isEmpty())
            stored = core.files.save(file, fileName);
        core.db.exec(
            QStringLiteral(
                "INSERT INTO messages (sender_id, receiver_id, group_id, content, stored_file, original_file_name, "
                "content_type, file_size, file_type, sent_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {from, to ? QVariant(to) : QVariant(), groupId ? QVariant(groupId) : QVariant(),
             text.isEmpty() ? QVariant() : QVariant(text), file.isEmpty() ? QVariant() : QVariant(stored.storedName),
             file.isEmpty() ? QVariant() : QVariant(fileName),
             file.isEmpty() ? QVariant() : QVariant(stored.contentType),
             file.isEmpty() ? QVariant() : QVariant(stored.size),
             file.isEmpty() ? QVariant() : QVariant(stored.fileType), at});
    };
    // The messages are inserted oldest first, from 30 down to 5 minutes ago, so that ids and times
    // rise together.
    const qint64 minute = 60 * 1000;
    message(mehmet, ayse, 0, QStringLiteral("Merhaba Ayşe! Akşam toplantıya katılabilecek misin?"), {}, {},
            now - 30 * minute);
    message(ayse, mehmet, 0, QStringLiteral("Evet, 20:00'de oradayım."), {}, {}, now - 28 * minute);
    message(mehmet, ayse, 0, QString(), demoPicture(QColor(0x43A047)), QStringLiteral("ekran.png"), now - 25 * minute);
    message(zeynep, ayse, 0, QStringLiteral("Notları gönderiyorum."), "Toplanti notlari\n- Takvim\n- Sunum\n",
            QStringLiteral("notlar.txt"), now - 20 * minute);
    message(ayse, 0, group, QStringLiteral("Herkese merhaba, sesli odada buluşalım."), {}, {}, now - 10 * minute);
    message(admin, 0, group, QStringLiteral("Tamamdır, birazdan geliyorum."), {}, {}, now - 5 * minute);
    // One open report, so the administration page has something to resolve.
    const auto evidence = core.files.save(demoPicture(QColor(0xE53935)), QStringLiteral("kanit.png"));
    core.db.exec(QStringLiteral("INSERT INTO reports (reporter_id, reported_id, reason, evidence_file, evidence_type, "
                                "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                 {zeynep, mehmet, QStringLiteral("Sürekli istenmeyen mesajlar gönderiyor."), evidence.storedName,
                  evidence.contentType, now - 15 * minute});
    Q_UNUSED(superAdmin);
    tx.commit();
}

} // namespace velkari::devserver
