#pragma once
// The fourteen events the hub sends, decoded into the records of the four
// streams. Decoding never fails: what is missing takes its default.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

#include "realtime/hub_arguments.h"
#include "realtime/realtime_records.h"

namespace velkari::realtime {

// One record bound for one stream.
using HubRecord = std::variant<RealtimeMessageChange, DirectCallSignal, GroupVoiceRoomEvent, GroupVoiceSignal>;

// Every event name a connection registers a handler for.
const QStringList &hubEventNames();

// The records one event yields, in the order they go out: a call or room
// record comes before the change it also raises. Unknown names yield none.
QList<HubRecord> decodeHubEvent(const QString &eventName, const HubArguments &arguments);

// The change a direct-call event raises (every event but "IceCandidate").
RealtimeMessageChange callChange(const DirectCallSignal &signal);
// The change a room invitation raises.
RealtimeMessageChange invitationChange(const GroupVoiceRoomEvent &invitation);

// "changes", "directSignals", "groupRoomEvents" or "groupSignals".
QString streamNameOf(const HubRecord &record);
QJsonObject recordJson(const HubRecord &record);

} // namespace velkari::realtime
