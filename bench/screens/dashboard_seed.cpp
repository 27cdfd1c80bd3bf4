/*
 * Fills the server's database with one signed-in user, its contacts and its groups, mostly as bulk
 * rows over the seeding connection. seedDashboardUsers comes first and needs the server still on
 * its thread, as it calls createUser; the ids it returns become the senders, receivers and group
 * owners in seedDashboardConversations. clearDashboardConversations removes messages and groups
 * but leaves the users, so the ids in the seed stay valid.
 */
#include "dashboard_seed.h"

#include "bench_server.h"

#include <QDateTime>

namespace velkari::bench {

DashboardSeed seedDashboardUsers(BenchServer &server)
{
    DashboardSeed seed;
    seed.me
        = server.createUser(QLatin1String(kDashboardEmail), QLatin1String(kDashboardPassword), QStringLiteral("Bench"))
              .id;
    // This user exists only so that its password hash can be read back and copied into the contact
    // rows.
    const qint64 model = server
                             .createUser(QStringLiteral("sablon@velkari.test"), QStringLiteral("Sablon-sifre-1"),
                                         QStringLiteral("Şablon"))
                             .id;
    const QString hash
        = server.scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {model}).toString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<QVariantList> rows;
    // Odd contacts get a nickname and even ones NULL: 7 becomes VKB00007 with takma7, 8 becomes
    // VKB00008 without one.
    for (int i = 0; i < kContacts; ++i)
        rows.append({QStringLiteral("VKB%1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("kisi%1@velkari.test").arg(i), QStringLiteral("Kişi %1").arg(i),
                     i % 2 ? QVariant(QStringLiteral("takma%1").arg(i)) : QVariant(), hash, now});
    server.execRows(QStringLiteral("INSERT INTO users (code, email, name, nickname, password_hash, email_confirmed, "
                                   "created_at) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                    rows);
    // Contact i is taken to have the id first + i, so with a first id of 3 contact 10 is 13. This
    // relies on the rows going in by code order, in one transaction, with ids that run on without
    // gaps.
    const qint64 first = server.scalar(QStringLiteral("SELECT MIN(id) FROM users WHERE code LIKE 'VKB%'")).toLongLong();
    for (int i = 0; i < kContacts; ++i)
        seed.contacts.append(first + i);
    return seed;
}

// One message with each contact (a third of them unread), the groups with the
// bench user as a member, a message in every fourth group.
void seedDashboardConversations(BenchServer &server, const DashboardSeed &seed)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<QVariantList> messages;
    for (int i = 0; i < kContacts; ++i) {
        const bool incoming = i % 3 == 0;
        // Every third contact, from 0 on, is the sender (1,667 of 5,000); the others receive from
        // the bench user. The added i sets the messages 1 ms apart, so the highest contact has the
        // newest one.
        messages.append({incoming ? seed.contacts[i] : seed.me, incoming ? seed.me : seed.contacts[i],
                         QStringLiteral("Merhaba %1").arg(i), now + i});
    }
    server.execRows(
        QStringLiteral("INSERT INTO messages (sender_id, receiver_id, content, sent_at) VALUES (?, ?, ?, ?)"),
        messages);
    QList<QVariantList> groups;
    // Group i belongs to contact i, so kGroups must not exceed kContacts.
    for (int i = 0; i < kGroups; ++i)
        groups.append({QStringLiteral("Grup %1").arg(i, 4, 10, QLatin1Char('0')), seed.contacts[i], now});
    server.execRows(QStringLiteral("INSERT INTO groups (name, owner_id, created_at) VALUES (?, ?, ?)"), groups);
    // Selects from the whole table, so groups that were there before get the member too. The next
    // statement adds the owners, which are contacts and so never the bench user again.
    server.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, joined_at) SELECT id, ?, ? FROM groups"),
                {seed.me, now});
    server.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, joined_at) SELECT id, owner_id, ? FROM "
                               "groups"),
                {now});
    // Picks by group id, not by position: 1,000 consecutive ids give 250 messages.
    server.exec(QStringLiteral("INSERT INTO messages (sender_id, group_id, content, sent_at) SELECT owner_id, id, "
                               "'Grupta merhaba', ? FROM groups WHERE id % 4 = 0"),
                {now});
}

// Empties both tables whole, including messages that were not seeded here. Messages go first,
// since they refer to groups by group_id.
void clearDashboardConversations(BenchServer &server)
{
    server.exec(QStringLiteral("DELETE FROM messages"));
    server.exec(QStringLiteral("DELETE FROM groups"));
}

} // namespace velkari::bench
