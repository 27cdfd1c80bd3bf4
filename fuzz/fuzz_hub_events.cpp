// Hub event arguments: any JSON array as the arguments of an event the client
// listens to, and the argument readers on it. The first byte picks the event,
// so each execution decodes once and the fuzzer steers which event it feeds.
#include "fuzz_input.h"
#include "realtime/hub_arguments.h"
#include "realtime/hub_events.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QStringList &names = velkari::realtime::hubEventNames();
    const QString &name = names.at(data[0] % names.size());
    const QJsonDocument doc = QJsonDocument::fromJson(velkari::fuzz::bytesOf(data + 1, size - 1));
    const velkari::signalr::HubArguments arguments
        = velkari::signalr::hubArgumentsOf(doc.isArray() ? doc.array() : QJsonArray{doc.object()});
    for (const velkari::realtime::HubRecord &record : velkari::realtime::decodeHubEvent(name, arguments)) {
        (void)velkari::realtime::streamNameOf(record);
        (void)velkari::realtime::recordJson(record);
    }
    for (qsizetype i = -1; i <= arguments.size(); ++i) {
        (void)velkari::realtime::argAt(arguments, i);
        (void)velkari::realtime::stringArg(arguments, i);
        (void)velkari::realtime::intArg(arguments, i);
    }
    return 0;
}
