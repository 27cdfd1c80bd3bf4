/*
 * Implements the voice room records: a participant, a room event and a signal sent within a room.
 * One event class covers five kinds, each made by a named factory that sets just the fields its
 * kind uses and leaves the rest at their defaults, so a reader has to look at the type before the
 * fields. toJson() writes the full key set for each kind, and the ...Value() getters give QML the
 * same optional fields as QVariant.
 */
#include "realtime/realtime_records.h"

#include "models/record_support.h"
#include "realtime/hub_arguments.h"

namespace velkari {

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------- participant

VoiceRoomParticipant::VoiceRoomParticipant(QString velkariCode, QString name)
    : m_velkariCode(std::move(velkariCode))
    , m_name(std::move(name))
{
}

VoiceRoomParticipant VoiceRoomParticipant::fromJson(const QJsonValue &value)
{
    const QJsonObject map = asMap(value);
    // Both spellings of the key are offered to pick(), so camel-case and Pascal-case payloads are
    // read alike; toJson() writes only the camel-case one.
    const QString code = stringOf(pick(map, "velkariCode"_L1, "VelkariCode"_L1)).value_or(u""_s);
    // Falls back to the code, which is why the code is read first: {"velkariCode": "K7"} gives
    // "K7" for both. With neither key, both are empty text.
    const QString name = stringOf(pick(map, "name"_L1, "Name"_L1)).value_or(code);
    return VoiceRoomParticipant(code, name);
}

QJsonObject VoiceRoomParticipant::toJson() const
{
    return QJsonObject{{u"velkariCode"_s, m_velkariCode}, {u"name"_s, m_name}};
}

// ---------------------------------------------------------------- room event

GroupVoiceRoomEvent::GroupVoiceRoomEvent(GroupVoiceRoomEventType type, qint64 roomId)
    : m_type(type)
    , m_roomId(roomId)
{
}

// The group id comes in as a plain number, so an invitation holds one even when it is 0; the three
// names may each be none.
GroupVoiceRoomEvent GroupVoiceRoomEvent::invitation(qint64 roomId, qint64 groupId, std::optional<QString> groupName,
                                                    std::optional<QString> roomName, std::optional<QString> inviterName)
{
    GroupVoiceRoomEvent e(GroupVoiceRoomEventType::invitation, roomId);
    e.m_groupId = groupId;
    e.m_groupName = std::move(groupName);
    e.m_roomName = std::move(roomName);
    e.m_inviterName = std::move(inviterName);
    return e;
}

GroupVoiceRoomEvent GroupVoiceRoomEvent::joined(qint64 roomId, std::optional<QString> roomName)
{
    GroupVoiceRoomEvent e(GroupVoiceRoomEventType::joined, roomId);
    e.m_roomName = std::move(roomName);
    return e;
}

// Carries the whole list of people, unlike participantJoined(), which carries one record. The list
// may be empty, so an empty list alone does not tell which kind an event is.
GroupVoiceRoomEvent GroupVoiceRoomEvent::participants(qint64 roomId, QList<VoiceRoomParticipant> participants)
{
    GroupVoiceRoomEvent e(GroupVoiceRoomEventType::participants, roomId);
    e.m_participants = std::move(participants);
    return e;
}

GroupVoiceRoomEvent GroupVoiceRoomEvent::participantJoined(qint64 roomId, VoiceRoomParticipant participant)
{
    GroupVoiceRoomEvent e(GroupVoiceRoomEventType::participantJoined, roomId);
    e.m_participant = std::move(participant);
    return e;
}

// Only the code is carried, with no name, so whoever handles the event has to match the person by
// code.
GroupVoiceRoomEvent GroupVoiceRoomEvent::participantLeft(qint64 roomId, QString participantCode)
{
    GroupVoiceRoomEvent e(GroupVoiceRoomEventType::participantLeft, roomId);
    e.m_participantCode = std::move(participantCode);
    return e;
}

QString GroupVoiceRoomEvent::typeName() const
{
    // There is no default label, so compilers that warn about unhandled enum values will point
    // here when a kind is added. The return after the switch covers a value outside the enum.
    switch (m_type) {
    case GroupVoiceRoomEventType::invitation:
        return u"invitation"_s;
    case GroupVoiceRoomEventType::joined:
        return u"joined"_s;
    case GroupVoiceRoomEventType::participants:
        return u"participants"_s;
    case GroupVoiceRoomEventType::participantJoined:
        return u"participantJoined"_s;
    case GroupVoiceRoomEventType::participantLeft:
        return u"participantLeft"_s;
    }
    return QString();
}

QJsonObject GroupVoiceRoomEvent::toJson() const
{
    using detail::jsonOf;
    // This local hides the factory of the same name inside the function.
    QJsonArray participants;
    for (const VoiceRoomParticipant &p : m_participants)
        participants.append(p.toJson());
    // Fields the kind does not use go out as null, except participants, which is an empty array. A
    // joined event for room 7, for example, has "roomId": 7, null for groupId and participant, and
    // [] for participants.
    return QJsonObject{{u"type"_s, typeName()},
                       {u"roomId"_s, m_roomId},
                       {u"groupId"_s, jsonOf(m_groupId)},
                       {u"groupName"_s, jsonOf(m_groupName)},
                       {u"roomName"_s, jsonOf(m_roomName)},
                       {u"inviterName"_s, jsonOf(m_inviterName)},
                       {u"participant"_s, m_participant ? QJsonValue(m_participant->toJson()) : QJsonValue()},
                       {u"participants"_s, participants},
                       {u"participantCode"_s, jsonOf(m_participantCode)}};
}

QVariant GroupVoiceRoomEvent::groupIdValue() const
{
    return detail::variantOf(m_groupId);
}
QVariant GroupVoiceRoomEvent::groupNameValue() const
{
    return detail::variantOf(m_groupName);
}
QVariant GroupVoiceRoomEvent::roomNameValue() const
{
    return detail::variantOf(m_roomName);
}
QVariant GroupVoiceRoomEvent::inviterNameValue() const
{
    return detail::variantOf(m_inviterName);
}
QVariant GroupVoiceRoomEvent::participantValue() const
{
    // Wraps the record itself, not its JSON form; an event without a participant gives an invalid
    // QVariant.
    return detail::variantOf(m_participant);
}
QVariantList GroupVoiceRoomEvent::participantsValue() const
{
    // Converts the list afresh on each read, so hold the result when going through it more than
    // once.
    return detail::variantListOf(m_participants);
}
QVariant GroupVoiceRoomEvent::participantCodeValue() const
{
    return detail::variantOf(m_participantCode);
}

// ---------------------------------------------------------------- room signal

GroupVoiceSignal::GroupVoiceSignal(qint64 roomId, QString fromCode, std::optional<QString> fromName, QString kind,
                                   QString payload)
    : m_roomId(roomId)
    , m_fromCode(std::move(fromCode))
    , m_fromName(std::move(fromName))
    , m_kind(std::move(kind))
    , m_payload(std::move(payload))
{
}

// The positions are room id, sender code, sender name, kind and payload. For example [7, "K7",
// null, "offer"] gives room 7, code "K7", no name, kind "offer" and an empty payload; only the
// name keeps missing apart from empty.
GroupVoiceSignal GroupVoiceSignal::fromArgs(const signalr::HubArguments &arguments)
{
    using realtime::intArg;
    using realtime::stringArg;
    return GroupVoiceSignal(intArg(arguments, 0), stringArg(arguments, 1).value_or(u""_s), stringArg(arguments, 2),
                            stringArg(arguments, 3).value_or(u""_s), stringArg(arguments, 4).value_or(u""_s));
}

QJsonObject GroupVoiceSignal::toJson() const
{
    return QJsonObject{{u"roomId"_s, m_roomId},
                       {u"fromCode"_s, m_fromCode},
                       {u"fromName"_s, detail::jsonOf(m_fromName)},
                       {u"kind"_s, m_kind},
                       {u"payload"_s, m_payload}};
}

QVariant GroupVoiceSignal::fromNameValue() const
{
    return detail::variantOf(m_fromName);
}

} // namespace velkari
