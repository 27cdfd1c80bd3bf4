// Prints how long it takes to turn a server answer (JSON text) into records:
// a dashboard of 5,000 contacts and 1,000 groups, and a 50-message thread page.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "api/answer_tree.h"
#include "api/envelope.h"
#include "models/models.h"

using namespace velkari;
using namespace Qt::StringLiterals;

namespace {
// Each value follows from i, so every run decodes the same bytes. For example, user(9) has unread
// 2 (9 % 7) and is a friend, as 9 divides by 3. The Turkish letters in the names put multi-byte
// UTF-8 into the text that has to be decoded.
QJsonObject user(int i)
{
    return QJsonObject{{u"id"_s, i},
                       {u"velkariCode"_s, u"VK%1"_s.arg(i)},
                       {u"name"_s, u"Kullanıcı %1"_s.arg(i)},
                       {u"nickname"_s, u"kisi%1"_s.arg(i)},
                       {u"displayName"_s, u"Kişi %1"_s.arg(i)},
                       {u"photoUrl"_s, u"/api/mobile/users/%1/photo"_s.arg(i)},
                       {u"unread"_s, i % 7},
                       {u"isFriend"_s, i % 3 == 0},
                       {u"isBanned"_s, false}};
}

QJsonObject group(int i)
{
    return QJsonObject{{u"id"_s, i},          {u"name"_s, u"Grup %1"_s.arg(i)},
                       {u"ownerId"_s, i * 2}, {u"photoUrl"_s, u"/api/mobile/groups/%1/photo"_s.arg(i)},
                       {u"unread"_s, i % 5},  {u"createdAt"_s, u"2024-05-01T10:00:00Z"_s},
                       {u"hasPhoto"_s, true}};
}

// Ids fall as i rises, so a page runs from the highest id down: i = 0 gives 10000 and i = 49 gives
// 9951. Two senders alternate, and each message carries a full user record as its sender. In a
// page of 50, five messages (i = 0, 10, 20, 30, 40) are marked as images.
QJsonObject message(int i)
{
    return QJsonObject{{u"id"_s, 10000 - i},
                       {u"content"_s, u"Merhaba, bu %1. mesaj; nasılsın?"_s.arg(i)},
                       {u"sentAt"_s, u"2024-05-01T10:%1:00.1234567Z"_s.arg(i % 60, 2, 10, QLatin1Char('0'))},
                       {u"senderId"_s, i % 2 + 1},
                       {u"sender"_s, user(i % 2 + 1)},
                       {u"fileType"_s, i % 10 == 0 ? u"image"_s : QString()},
                       {u"mediaUrl"_s, u"/api/mobile/messages/%1/media"_s.arg(i)}};
}

// Wraps a payload in the success/message/data object that decodeEnvelope and decodeRecordAnswer
// are given here. Compact output keeps indentation out of both the parse time and the printed
// size.
QByteArray envelope(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{u"success"_s, true}, {u"message"_s, u"Tamam"_s}, {u"data"_s, data}})
        .toJson(QJsonDocument::Compact);
}

QByteArray dashboardText()
{
    QJsonArray contacts, friends, groups, invitations;
    for (int i = 0; i < 5000; ++i)
        contacts.append(user(i));
    // Stepping by three makes isFriend true in each of these records. The highest id is 499 * 3 =
    // 1497, so every friend also occurs among the 5,000 contacts with the same values.
    for (int i = 0; i < 500; ++i)
        friends.append(user(i * 3));
    for (int i = 0; i < 1000; ++i)
        groups.append(group(i));
    for (int i = 0; i < 20; ++i)
        invitations.append(
            QJsonObject{{u"id"_s, i}, {u"group"_s, group(i)}, {u"expiresAtUtc"_s, u"2030-01-01T00:00:00Z"_s}});
    // The unread total is a fixed number, not the sum of the unread counts in the records above.
    return envelope(QJsonObject{{u"contacts"_s, contacts},
                                {u"friends"_s, friends},
                                {u"groups"_s, groups},
                                {u"invitations"_s, invitations},
                                {u"unreadTotal"_s, 1234}});
}

QByteArray threadText()
{
    QJsonArray messages;
    for (int i = 0; i < 50; ++i)
        messages.append(message(i));
    // The paging cursor continues the ids of message(): the last one on the page is 9951, so the
    // next page would start below it, at 9950.
    return envelope(QJsonObject{{u"user"_s, user(2)},
                                {u"isBlocked"_s, false},
                                {u"messages"_s, messages},
                                {u"hasMore"_s, true},
                                {u"nextBeforeId"_s, 9950}});
}

// Median milliseconds per call over `runs` calls (after one warm-up).
double medianMs(int runs, const std::function<void()> &work)
{
    // This call is not timed, so first-use costs such as cold caches and lazy set-up stay out of
    // the figures.
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond, which the short thread
        // page needs.
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 30 runs this is index 15, the upper of the two middle values. runs must be at least 1,
    // because an empty list has no element to return.
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both answers are built once, before any clock starts, so building the JSON is not part of a
    // measurement.
    const QByteArray dashboard = dashboardText();
    const QByteArray thread = threadText();
    // Every timed call adds a record count here and the exit code depends on the sum, so the
    // optimiser cannot drop the decoding as unused work.
    std::size_t sink = 0;

    // The client's own path: records read from the answer's bytes.
    const double dashboardMs = medianMs(30, [&] {
        sink += decodeRecordAnswer<ChatDashboard>(dashboard, "application/json; charset=utf-8", 200).contacts().size();
    });
    // The general path every other answer takes: body text, envelope, then records.
    const double dashboardGeneralMs = medianMs(30, [&] {
        const auto result = decodeEnvelope(decodeBody(dashboard, "application/json; charset=utf-8"), 200);
        sink += ChatDashboard::fromJson(result.data.value_or(QJsonValue())).contacts().size();
    });
    const double threadMs = medianMs(500, [&] {
        sink += decodeRecordAnswer<DirectThread>(thread, "application/json; charset=utf-8", 200).messages().size();
    });
    const double threadGeneralMs = medianMs(500, [&] {
        const auto result = decodeEnvelope(decodeBody(thread, "application/json; charset=utf-8"), 200);
        sink += DirectThread::fromJson(result.data.value_or(QJsonValue())).messages().size();
    });
    // Skips decodeBody and decodeEnvelope and parses the bytes directly. The gap between this
    // figure and the general path is what those two steps cost.
    const double dashboardRecordsMs = medianMs(30, [&] {
        const QJsonValue data = QJsonDocument::fromJson(dashboard).object().value("data"_L1);
        sink += ChatDashboard::fromJson(data).groups().size();
    });

    std::printf("dashboard (5000 contacts, 500 friends, 1000 groups, %lld KiB): %.2f ms per decode\n",
                static_cast<long long>(dashboard.size() / 1024), dashboardMs);
    std::printf("dashboard through the general path (text, QJsonDocument, records): %.2f ms per decode\n",
                dashboardGeneralMs);
    std::printf("dashboard, JSON parse and records only (no text decoding): %.2f ms per decode\n", dashboardRecordsMs);
    std::printf("thread page (50 messages, %lld KiB): %.3f ms per decode\n",
                static_cast<long long>(thread.size() / 1024), threadMs);
    std::printf("thread page through the general path: %.3f ms per decode\n", threadGeneralMs);
    // A sum of zero means that no decode produced a record, and the run then reports failure.
    return sink == 0 ? 1 : 0;
}
