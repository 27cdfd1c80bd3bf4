#pragma once
// The dashboard the screen benchmarks measure: 5,000 contacts and 1,000 groups
// of one signed-in user, written straight into the server's database (hashing
// thousands of passwords through the server would take minutes).
#include <QList>
#include <QtGlobal>

namespace velkari::bench {

class BenchServer;

constexpr int kContacts = 5000;
constexpr int kGroups = 1000;
constexpr char kDashboardEmail[] = "bench@velkari.test";
constexpr char kDashboardPassword[] = "Bench-sifre-1";

struct DashboardSeed {
    qint64 me = 0;
    QList<qint64> contacts; // user ids, in the order of their codes VKB00000, VKB00001, ...
};

// The bench user and the contacts, with no conversations yet.
DashboardSeed seedDashboardUsers(BenchServer &server);
// One message with each contact (a third of them unread), the groups with the
// bench user as a member, a message in every fourth group.
void seedDashboardConversations(BenchServer &server, const DashboardSeed &seed);
void clearDashboardConversations(BenchServer &server);

} // namespace velkari::bench
