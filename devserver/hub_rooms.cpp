// Group voice rooms: membership is checked against the database on join; signals go
// from a participant to one other participant of the same room.
#include "hub.h"

#include "messages.h"
#include "server_core.h"

namespace velkari::devserver {

// Room and membership are both checked before m_rooms is touched, so a refused join cannot leave
// an empty room behind. The joiner is answered first, then the others hear of the arrival.
void Hub::joinGroupRoom(Connection &c, const QJsonArray &args)
{
    const qint64 roomId = hubId(args, 0, QStringLiteral("JoinGroupRoom"));
    auto q = m_core.db.exec(QStringLiteral("SELECT group_id, name FROM voice_rooms WHERE id = ?"), {roomId});
    if (!q.next())
        throw HubError{msg::kRoomNotFound};
    const qint64 groupId = q.value(0).toLongLong();
    const QString roomName = q.value(1).toString();
    if (!m_core.isMember(groupId, c.userId))
        throw HubError{msg::kNotMember};

    // Creates the entry when this is the first participant; removeParticipant erases it again with
    // the last one.
    Room &room = m_rooms[roomId];
    room.groupId = groupId;
    const QString name = m_core.displayNameOf(c.userId);
    const auto previous = room.byCode.constFind(c.code);
    // Worked out before the insert below, which overwrites the participant that previous points
    // to. A repeated join from the same connection is told apart from a return on a new one.
    const bool sameConnection = previous != room.byCode.cend() && previous->connectionId == c.id;
    if (previous != room.byCode.cend() && !sameConnection) {
        // The user came back on another connection: to the others that is a leave and a join,
        // so they drop the old peer instead of mixing two.
        for (auto it = room.byCode.cbegin(); it != room.byCode.cend(); ++it) {
            if (it.key() != c.code)
                sendToConnection(it->connectionId, QStringLiteral("GroupParticipantLeft"), QJsonArray{roomId, c.code});
        }
    }
    // The map is keyed by code, so a user is in a room at most once and the newest connection
    // takes the place.
    room.byCode.insert(c.code, Participant{c.userId, name, c.id});

    QJsonArray others;
    for (auto it = room.byCode.cbegin(); it != room.byCode.cend(); ++it) {
        if (it.key() != c.code)
            others.append(QJsonObject{{QStringLiteral("velkariCode"), it.key()}, {QStringLiteral("name"), it->name}});
    }
    sendToConnection(c.id, QStringLiteral("GroupRoomJoined"), QJsonArray{roomId, roomName});
    sendToConnection(c.id, QStringLiteral("GroupRoomParticipants"), QJsonArray{roomId, others});
    // A repeated join only refreshes the caller's own view; the others already know this
    // participant and get no second announcement.
    if (sameConnection)
        return;
    for (auto it = room.byCode.cbegin(); it != room.byCode.cend(); ++it) {
        if (it.key() != c.code)
            sendToConnection(it->connectionId, QStringLiteral("GroupParticipantJoined"),
                             QJsonArray{roomId, c.code, name});
    }
}

void Hub::leaveGroupRoom(Connection &c, const QJsonArray &args)
{
    const qint64 roomId = hubId(args, 0, QStringLiteral("LeaveGroupRoom"));
    const auto room = m_rooms.constFind(roomId);
    if (room != m_rooms.constEnd() && room->byCode.contains(c.code))
        removeParticipant(roomId, c.code);
}

void Hub::sendGroupSignal(Connection &c, const QJsonArray &args)
{
    const QString method = QStringLiteral("SendGroupSignal");
    const qint64 roomId = hubId(args, 0, method);
    const QString target = hubText(args, 1, method, 64);
    const QString kind = hubText(args, 2, method, 32);
    const QString payload = hubText(args, 3, method);
    const auto room = m_rooms.constFind(roomId);
    // value() gives a default participant for an unknown code, so this one test refuses both a
    // user who never joined and one whose place in the room belongs to another connection.
    if (room == m_rooms.constEnd() || room->byCode.value(c.code).connectionId != c.id)
        throw HubError{msg::kHubNotInRoom};
    if (!room->byCode.contains(target) || target == c.code)
        throw HubError{msg::kHubTargetNotInRoom};
    if (kind != QLatin1String("offer") && kind != QLatin1String("answer") && kind != QLatin1String("candidate"))
        throw HubError{msg::kHubBadKind};
    // value() returns a temporary; binding it to a const reference keeps it alive until the end of
    // the function.
    const Participant &from = room->byCode.value(c.code);
    sendToConnection(room->byCode.value(target).connectionId, QStringLiteral("GroupSignal"),
                     QJsonArray{roomId, c.code, from.name, kind, payload});
}

// The common exit for the leave paths below and above. An absent room or code is ignored, so
// calling it twice for the same participant notifies nobody the second time.
void Hub::removeParticipant(qint64 roomId, const QString &code)
{
    auto room = m_rooms.find(roomId);
    if (room == m_rooms.end() || room->byCode.remove(code) == 0)
        return;
    // Copied because erasing the room invalidates the iterator. The leaver is already out of the
    // copy, so only those who stay are told.
    const auto remaining = room->byCode;
    if (remaining.isEmpty())
        m_rooms.erase(room);
    for (const auto &p : remaining)
        sendToConnection(p.connectionId, QStringLiteral("GroupParticipantLeft"), QJsonArray{roomId, code});
}

void Hub::leaveRoomsOfConnection(const QString &connectionId)
{
    // Collected first and removed afterwards, because removeParticipant may erase the very room
    // being walked. The pairs hold their own copies of the codes.
    QList<QPair<qint64, QString>> leaving;
    for (auto room = m_rooms.cbegin(); room != m_rooms.cend(); ++room) {
        for (auto p = room->byCode.cbegin(); p != room->byCode.cend(); ++p) {
            if (p->connectionId == connectionId)
                leaving.append({room.key(), p.key()});
        }
    }
    for (const auto &[roomId, code] : leaving)
        removeParticipant(roomId, code);
}

// A userId of 0 matches everyone, which empties all rooms of the group; another id takes out just
// that user.
void Hub::leaveGroupRooms(qint64 groupId, qint64 userId)
{
    QList<QPair<qint64, QString>> leaving;
    for (auto room = m_rooms.cbegin(); room != m_rooms.cend(); ++room) {
        if (room->groupId != groupId)
            continue;
        for (auto p = room->byCode.cbegin(); p != room->byCode.cend(); ++p) {
            if (p->userId == userId || userId == 0)
                leaving.append({room.key(), p.key()});
        }
    }
    for (const auto &[roomId, code] : leaving)
        removeParticipant(roomId, code);
}

void Hub::closeRoom(qint64 roomId)
{
    // A copy, so the loop and the key passed by reference survive the removals. With A and B
    // inside, removing A tells B, and removing B tells nobody and erases the room. An unknown room
    // gives an empty copy and no work.
    const auto room = m_rooms.value(roomId);
    for (auto p = room.byCode.cbegin(); p != room.byCode.cend(); ++p)
        removeParticipant(roomId, p.key());
}

} // namespace velkari::devserver
