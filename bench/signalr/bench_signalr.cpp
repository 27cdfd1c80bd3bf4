// Prints how many hub events per second the client decodes and hands to a
// handler: first the decoding alone (framing + JSON), then a burst from a
// loopback hub, one record per WebSocket message as servers send them, and
// 32 records per message.
#include "scripted_hub.h"
#include "task_runner.h"

#include "signalr/hub_connection.h"
#include "signalr/hub_messages.h"
#include "signalr/record_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cstdio>

using namespace velkari::signalr;
using velkari::test::ScriptedHub;

namespace {

// A message-change event the size the service sends.
QString changeEvent(int n)
{
    // Only changeId and messageId depend on n, so the events are nearly equal in size and the
    // rates compare from run to run.
    const QJsonObject change{{"eventType", "message.created"},
                             {"changeId", QStringLiteral("chg-%1").arg(n)},
                             {"conversationKey", "direct:17:42"},
                             {"conversationKind", "direct"},
                             {"messageId", 100000 + n},
                             {"senderId", 42},
                             {"senderCode", "VK7Q2M"},
                             {"senderName", "Ayşe Yılmaz"},
                             {"receiverId", 17},
                             {"preview", "Yarın toplantıya gelebilecek misin? Saat üçte başlıyor."},
                             {"notificationTitle", "Ayşe Yılmaz"},
                             {"notificationBody", "Yarın toplantıya gelebilecek misin?"}};
    // The target must match the name overWebSocket registers its handler for, or none of the
    // events would be counted.
    return ScriptedHub::record({{"type", 1}, {"target", "NewMessageNotification"}, {"arguments", QJsonArray{change}}});
}

// The connection takes its token from a coroutine; this one finishes at once, so no sign-in is
// involved.
QCoro::Task<QString> benchToken()
{
    co_return QStringLiteral("bench");
}

void decodeOnly(int events)
{
    // All messages are built before the clock starts, so making the JSON does not count as
    // decoding.
    QStringList messages;
    for (int i = 0; i < events; ++i)
        messages.append(changeEvent(i));
    qint64 bytes = 0;
    RecordReader reader(1024 * 1024);
    int decoded = 0;
    QElapsedTimer clock;
    clock.start();
    for (const QString &message : std::as_const(messages)) {
        // The conversion to UTF-8 is inside the timed part, and the MB/s figure counts these
        // bytes.
        const QByteArray utf8 = message.toUtf8();
        bytes += utf8.size();
        QList<QByteArray> records;
        QString problem;
        reader.feed(utf8, &records, &problem);
        // A record that does not parse is left out of the count instead of stopping the run, so
        // the printed number of events shows it.
        for (const QByteArray &record : std::as_const(records))
            decoded += parseHubMessage(record, &problem).has_value() ? 1 : 0;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    // qMax keeps the average size from dividing by zero when nothing was decoded.
    std::printf("decode only:            %8.0f events/s  %6.1f MB/s  (%d events of %lld bytes)\n", decoded / seconds,
                bytes / seconds / 1e6, decoded, bytes / qMax(decoded, 1));
}

// Hub and client share this thread, so the figure covers the work of both. `perMessage` sets how
// many records are joined into one WebSocket message.
void overWebSocket(int events, int perMessage)
{
    ScriptedHub hub;
    HubConnection connection(hub.url(), [] { return benchToken(); });
    int received = 0;
    connection.on("NewMessageNotification", [&received](const HubArguments &arguments) {
        if (arguments.at(0).toJson().isObject())
            ++received;
    });
    // Runs the start to its end before the clock does, so connecting is not part of the rate.
    velkari::test::runTask(connection.start());

    QStringList messages;
    // The last message takes what is left: 50,000 events at 32 each make 1,563 messages, the last
    // with 16.
    for (int i = 0; i < events; i += perMessage) {
        QString message;
        for (int j = i; j < qMin(events, i + perMessage); ++j)
            message += changeEvent(j);
        messages.append(message);
    }
    QElapsedTimer clock;
    clock.start();
    // Sending is timed too. Delivery to the handler depends on the event loop, which the loop
    // below keeps running.
    for (const QString &message : std::as_const(messages))
        hub.sendText(message);
    // Stops after 60 s even if events are missing; the rate is then worked out from those
    // received, and the line prints both counts.
    while (received < events && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf(
        "loopback, %2d per message: %8.0f events/s  (%d of %d events in %.2f s, hub and client in one thread)\n",
        perMessage, received / seconds, received, events, seconds);
    velkari::test::runTask(connection.stop());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keeps the client's info messages from being written, which would add to the times.
    QLoggingCategory::setFilterRules(QStringLiteral("velkari.signalr.info=false"));
    decodeOnly(200000);
    // The same number of events both times, so the difference between the two lines comes from how
    // they are packed.
    overWebSocket(50000, 1);
    overWebSocket(50000, 32);
    return 0;
}
