// Hub event arguments: any JSON array as the arguments of every event the
// client listens to, and the argument readers on it.
#include "fuzz_input.h"
#include "realtime/hub_arguments.h"
#include "realtime/hub_events.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(velkari::fuzz::bytesOf(data, size));
    const QJsonArray arguments = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    for (const QString &name : velkari::realtime::hubEventNames()) {
        for (const velkari::realtime::HubRecord &record : velkari::realtime::decodeHubEvent(name, arguments)) {
            (void)velkari::realtime::streamNameOf(record);
            (void)velkari::realtime::recordJson(record);
        }
    }
    for (qsizetype i = -1; i <= arguments.size(); ++i) {
        (void)velkari::realtime::argAt(arguments, i);
        (void)velkari::realtime::stringArg(arguments, i);
        (void)velkari::realtime::intArg(arguments, i);
    }
    return 0;
}
