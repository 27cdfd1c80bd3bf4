/*
 * Decodes a named hub event and its argument list into the records the client hands on. The name
 * is looked up in a hash that maps it to a case, and decodeHubEvent() switches on that case to
 * build zero, one or two records. Calls and room invitations give two: the signal or event itself,
 * and a change carrying notification text. streamNameOf() then picks a stream for a record from
 * its position in the HubRecord variant, and recordJson() gives its JSON form.
 */
#include "realtime/hub_events.h"

#include "realtime/hub_arguments.h"

#include <QHash>

namespace velkari::realtime {

using namespace Qt::StringLiterals;

namespace {

// Hub names that are decoded alike share a case: the four call events map to directCall.
// iceCandidate is apart because it yields no notification.
enum class Event {
    newMessage,
    deviceNotification,
    refresh,
    directCall,
    iceCandidate,
    roomInvitation,
    roomJoined,
    roomParticipants,
    participantJoined,
    participantLeft,
    groupSignal,
};

// Returns a reference to one hash built on first use. decodeHubEvent() calls this twice and
// compares the iterators, which is valid only because both come from the same object.
const QHash<QString, Event> &eventsByName()
{
    static const QHash<QString, Event> events{
        {u"NewMessageNotification"_s, Event::newMessage},
        {u"DeviceNotificationRequested"_s, Event::deviceNotification},
        {u"RefreshRequested"_s, Event::refresh},
        {u"IncomingCall"_s, Event::directCall},
        {u"CallAnswered"_s, Event::directCall},
        {u"IceCandidate"_s, Event::iceCandidate},
        {u"CallRejected"_s, Event::directCall},
        {u"CallEnded"_s, Event::directCall},
        {u"GroupRoomInvitation"_s, Event::roomInvitation},
        {u"GroupRoomJoined"_s, Event::roomJoined},
        {u"GroupRoomParticipants"_s, Event::roomParticipants},
        {u"GroupParticipantJoined"_s, Event::participantJoined},
        {u"GroupParticipantLeft"_s, Event::participantLeft},
        {u"GroupSignal"_s, Event::groupSignal},
    };
    return events;
}

QList<VoiceRoomParticipant> participantsOf(const HubArguments &arguments)
{
    const std::optional<QJsonValue> list = argAt(arguments, 1);
    QList<VoiceRoomParticipant> out;
    // The list follows the room id. A JSON null counts as a present argument, so the array test is
    // needed as well as the check for a missing one; either way the result is an empty list.
    if (!list || !list->isArray())
        return out;
    const QJsonArray array = list->toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array)
        out.append(VoiceRoomParticipant::fromJson(element));
    return out;
}

} // namespace

// Holds the same fourteen names as the table in eventsByName(). Add a new event to both, since a
// name the table lacks decodes to an empty list.
const QStringList &hubEventNames()
{
    static const QStringList names{
        u"NewMessageNotification"_s, u"DeviceNotificationRequested"_s,
        u"RefreshRequested"_s,       u"IncomingCall"_s,
        u"CallAnswered"_s,           u"IceCandidate"_s,
        u"CallRejected"_s,           u"CallEnded"_s,
        u"GroupRoomInvitation"_s,    u"GroupRoomJoined"_s,
        u"GroupRoomParticipants"_s,  u"GroupParticipantJoined"_s,
        u"GroupParticipantLeft"_s,   u"GroupSignal"_s,
    };
    return names;
}

RealtimeMessageChange callChange(const DirectCallSignal &signal)
{
    // The payload's hash only has to be stable within this run: the keys of
    // shown notifications live in memory.
    const QString payloadHash = signal.payload() ? QString::number(qHash(*signal.payload())) : QString();
    RealtimeMessageChange::Fields f;
    f.eventType = u"call"_s;
    // CallEnded from "K7" without a payload gives "CallEnded:K7:", with the last colon kept.
    // Repeating the same signal within a run gives the same id.
    f.changeId = signal.type() + u':' + signal.fromCode() + u':' + payloadHash;
    f.conversationKind = u"direct"_s;
    f.senderCode = signal.fromCode();
    f.senderName = signal.fromName();
    f.notificationTitle = signal.fromName().value_or(u"Velkari"_s);
    f.notificationBody = signal.notificationBody();
    return RealtimeMessageChange(std::move(f));
}

RealtimeMessageChange invitationChange(const GroupVoiceRoomEvent &invitation)
{
    const qint64 groupId = invitation.groupId().value_or(0);
    RealtimeMessageChange::Fields f;
    f.eventType = u"call"_s;
    // Room 12 in group 5 gives "room-invite:12:5". The inviter is not part of the id, so
    // invitations to the same room share it whoever sends them.
    f.changeId = u"room-invite:"_s + QString::number(invitation.roomId()) + u':' + QString::number(groupId);
    f.conversationKind = u"group"_s;
    f.groupId = groupId;
    f.notificationTitle = invitation.groupName().value_or(u"Velkari"_s);
    f.notificationBody = invitation.inviterName().value_or(u"Bir kullanıcı"_s) + u" seni "_s
        + invitation.roomName().value_or(u"sesli oda"_s) + u" odasına davet etti."_s;
    return RealtimeMessageChange(std::move(f));
}

// An unknown event name gives an empty list and no error, so callers must accept zero, one or two
// records.
QList<HubRecord> decodeHubEvent(const QString &eventName, const HubArguments &arguments)
{
    const auto found = eventsByName().constFind(eventName);
    if (found == eventsByName().cend())
        return {};
    switch (*found) {
    case Event::newMessage:
    case Event::deviceNotification:
    case Event::refresh: {
        // at(0) below requires an element, so an empty list has to be caught here. The other cases
        // use the positional readers, which accept short lists.
        if (arguments.isEmpty())
            return {};
        std::optional<QString> eventType;
        // Only NewMessageNotification supplies an event type of its own; the other two pass none.
        if (*found == Event::newMessage)
            eventType = u"message.created"_s;
        return {RealtimeMessageChange::fromJson(arguments.at(0).toJson(), eventType)};
    }
    case Event::directCall: {
        const DirectCallSignal signal = DirectCallSignal::fromArgs(eventName, arguments);
        // The raw signal comes first and the change built from it second.
        return {signal, callChange(signal)};
    }
    case Event::iceCandidate:
        // A call usually exchanges several ICE candidates, so only the signal is handed on, with
        // no notification for each.
        return {DirectCallSignal::fromArgs(eventName, arguments)};
    case Event::roomInvitation: {
        const GroupVoiceRoomEvent invitation
            = GroupVoiceRoomEvent::invitation(intArg(arguments, 0), intArg(arguments, 1), stringArg(arguments, 2),
                                              stringArg(arguments, 3), stringArg(arguments, 4));
        return {invitation, invitationChange(invitation)};
    }
    case Event::roomJoined:
        return {GroupVoiceRoomEvent::joined(intArg(arguments, 0), stringArg(arguments, 1))};
    case Event::roomParticipants:
        return {GroupVoiceRoomEvent::participants(intArg(arguments, 0), participantsOf(arguments))};
    case Event::participantJoined: {
        const std::optional<QString> code = stringArg(arguments, 1);
        // A missing name falls back to the code, so [7, "K7"] gives a participant named "K7". An
        // empty name that was sent is kept, because stringArg() returns it as empty text.
        const QString name = stringArg(arguments, 2).value_or(code.value_or(u""_s));
        return {GroupVoiceRoomEvent::participantJoined(intArg(arguments, 0),
                                                       VoiceRoomParticipant(code.value_or(u""_s), name))};
    }
    case Event::participantLeft:
        return {GroupVoiceRoomEvent::participantLeft(intArg(arguments, 0), stringArg(arguments, 1).value_or(u""_s))};
    case Event::groupSignal:
        return {GroupVoiceSignal::fromArgs(arguments)};
    }
    return {};
}

QString streamNameOf(const HubRecord &record)
{
    // The numbers follow the order of the alternatives in HubRecord. Reordering them must be
    // matched here, and an alternative added at the end would land on groupSignals without a
    // compile error.
    switch (record.index()) {
    case 0:
        return u"changes"_s;
    case 1:
        return u"directSignals"_s;
    case 2:
        return u"groupRoomEvents"_s;
    default:
        return u"groupSignals"_s;
    }
}

QJsonObject recordJson(const HubRecord &record)
{
    // Compiles only while each alternative of HubRecord has a toJson() with the same return type,
    // so a new record type needs one too.
    return std::visit([](const auto &value) { return value.toJson(); }, record);
}

} // namespace velkari::realtime
