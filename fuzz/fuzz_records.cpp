// Records read from arbitrary JSON: every record type of the models and the
// hub's message change, from the value and from each element of an array.
#include "fuzz_input.h"
#include "models/models.h"
#include "realtime/realtime_records.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
void readAll(const QJsonValue &value)
{
    using namespace velkari;
    (void)AdminPanelData::fromJson(value);
    (void)AppUser::fromJson(value);
    (void)ChatDashboard::fromJson(value);
    (void)ChatGroup::fromJson(value);
    (void)ChatMessage::fromJson(value);
    (void)DirectThread::fromJson(value);
    (void)GroupInvitation::fromJson(value);
    (void)GroupThread::fromJson(value);
    (void)RealtimeConfig::fromJson(value);
    (void)RealtimeMessageChange::fromJson(value);
    (void)RealtimeMessageChange::fromJson(value, QStringLiteral("message.created"));
    (void)SecurityChallenge::fromJson(value);
    (void)UserReport::fromJson(value);
    (void)VoiceRoom::fromJson(value);
    (void)VoiceRoomParticipant::fromJson(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(velkari::fuzz::bytesOf(data, size));
    if (doc.isObject()) {
        readAll(doc.object());
    } else if (doc.isArray()) {
        readAll(doc.array());
        for (const QJsonValue &item : doc.array())
            readAll(item);
    }
    return 0;
}
