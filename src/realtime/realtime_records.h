/*
 * Defines the value types that carry hub events through the client: a general change, a
 * direct-call signal, a voice-room event with its participants, and a voice signal. Static
 * functions such as fromJson() and fromArgs() build them, RealtimeService queues them and emits
 * each on the signal for its type, and listeners read them through getters or Qt properties. There
 * are no setters, so a different value means building a new record. Optional members keep "absent"
 * apart from "present but empty", and the QVariant getters carry that state over to QML.
 */
#pragma once
// Records decoded from hub events. Immutable values, readable from QML by name.
#include "signalr/hub_argument.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace velkari {

// A change the dashboard and notifications react to.
class RealtimeMessageChange {
    // A gadget is copied by value and has no signals, so the properties are CONSTANT: a listener
    // holds a snapshot that later events do not update.
    Q_GADGET
    Q_PROPERTY(QString eventType READ eventType CONSTANT)
    Q_PROPERTY(QString notificationKey READ notificationKey CONSTANT)
    Q_PROPERTY(QVariant changeId READ changeIdValue CONSTANT)
    Q_PROPERTY(QVariant conversationKey READ conversationKeyValue CONSTANT)
    Q_PROPERTY(QVariant conversationKind READ conversationKindValue CONSTANT)
    Q_PROPERTY(QVariant messageId READ messageIdValue CONSTANT)
    Q_PROPERTY(QVariant senderId READ senderIdValue CONSTANT)
    Q_PROPERTY(QVariant senderCode READ senderCodeValue CONSTANT)
    Q_PROPERTY(QVariant senderName READ senderNameValue CONSTANT)
    Q_PROPERTY(QVariant receiverId READ receiverIdValue CONSTANT)
    Q_PROPERTY(QVariant groupId READ groupIdValue CONSTANT)
    Q_PROPERTY(QVariant groupName READ groupNameValue CONSTANT)
    Q_PROPERTY(QVariant preview READ previewValue CONSTANT)
    Q_PROPERTY(QVariant notificationTitle READ notificationTitleValue CONSTANT)
    Q_PROPERTY(QVariant notificationBody READ notificationBodyValue CONSTANT)
public:
    // Every field, for the handlers that build a change of their own (calls,
    // room invitations) and for tests.
    struct Fields {
        // The one field with a value of its own from the start; the others begin absent. An empty
        // text put here is replaced only when the Fields goes through the record's constructor.
        QString eventType = QStringLiteral("refresh");
        // First choice for notificationKey(), unless it is empty.
        std::optional<QString> changeId;
        // Second choice for notificationKey(), used as it stands when there is no usable change
        // id.
        std::optional<QString> conversationKey;
        // matchesDirect() looks for "direct" and matchesGroup() for "group"; any other kind
        // matches neither.
        std::optional<QString> conversationKind;
        // When neither key above is usable, a message id makes notificationKey() rely on ids alone
        // instead of event type and text.
        std::optional<qint64> messageId;
        // Preferred over senderCode when a key is built; matchesDirect() does not look at it.
        std::optional<qint64> senderId;
        // Identifies the other side for matchesDirect(), and stands in for a missing senderId in
        // the key.
        std::optional<QString> senderCode;
        std::optional<QString> senderName;
        std::optional<qint64> receiverId;
        // Needed by matchesGroup(): without it a change of kind "group" matches no group.
        std::optional<qint64> groupId;
        std::optional<QString> groupName;
        // Serves as the last segment of the fallback key; notificationBody takes its place only
        // when this is absent.
        std::optional<QString> preview;
        std::optional<QString> notificationTitle;
        std::optional<QString> notificationBody;
        // Compares field by field, and an absent value differs from an empty one: two changes
        // alike except for a missing and an empty preview are not equal.
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Gives a "refresh" with the optional fields absent, through the initialisers of Fields.
    RealtimeMessageChange() = default;
    // An empty event type becomes "refresh": the type is never empty.
    explicit RealtimeMessageChange(Fields fields);
    // `eventType` wins over the object's own "eventType"; default "refresh".
    static RealtimeMessageChange fromJson(const QJsonValue &value, std::optional<QString> eventType = std::nullopt);
    QJsonObject toJson() const;

    QString eventType() const { return m_f.eventType; }
    std::optional<QString> changeId() const { return m_f.changeId; }
    std::optional<QString> conversationKey() const { return m_f.conversationKey; }
    std::optional<QString> conversationKind() const { return m_f.conversationKind; }
    std::optional<qint64> messageId() const { return m_f.messageId; }
    std::optional<qint64> senderId() const { return m_f.senderId; }
    std::optional<QString> senderCode() const { return m_f.senderCode; }
    std::optional<QString> senderName() const { return m_f.senderName; }
    std::optional<qint64> receiverId() const { return m_f.receiverId; }
    std::optional<qint64> groupId() const { return m_f.groupId; }
    std::optional<QString> groupName() const { return m_f.groupName; }
    std::optional<QString> preview() const { return m_f.preview; }
    std::optional<QString> notificationTitle() const { return m_f.notificationTitle; }
    std::optional<QString> notificationBody() const { return m_f.notificationBody; }
    // Unlike the getters above, which return copies, this refers into the record, so it must not
    // outlive it. Copy the Fields to build a changed record from it.
    const Fields &fields() const { return m_f; }

    // Computed from the fields on each call and not stored, so it can never disagree with them;
    // keep the result when it is needed repeatedly.
    QString notificationKey() const;
    // Invokable because it takes an argument, which a property cannot; QML can call it on the
    // record it received.
    Q_INVOKABLE bool matchesDirect(const QString &code) const;
    Q_INVOKABLE bool matchesGroup(qint64 groupId) const;

    friend bool operator==(const RealtimeMessageChange &, const RealtimeMessageChange &) = default;

private:
    // Read functions of the properties above. They can stay private because the code moc generates
    // is a member of the class; C++ callers use the typed getters.
    QVariant changeIdValue() const;
    QVariant conversationKeyValue() const;
    QVariant conversationKindValue() const;
    QVariant messageIdValue() const;
    QVariant senderIdValue() const;
    QVariant senderCodeValue() const;
    QVariant senderNameValue() const;
    QVariant receiverIdValue() const;
    QVariant groupIdValue() const;
    QVariant groupNameValue() const;
    QVariant previewValue() const;
    QVariant notificationTitleValue() const;
    QVariant notificationBodyValue() const;

    // The record's whole state, which is why the defaulted comparison of the class comes down to
    // the one in Fields.
    Fields m_f;
};

// One direct-call event ("IncomingCall", "CallAnswered", "IceCandidate",
// "CallRejected", "CallEnded").
class DirectCallSignal {
    Q_GADGET
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString fromCode READ fromCode CONSTANT)
    Q_PROPERTY(QVariant fromName READ fromNameValue CONSTANT)
    Q_PROPERTY(QVariant payload READ payloadValue CONSTANT)
    Q_PROPERTY(QString notificationBody READ notificationBody CONSTANT)
public:
    DirectCallSignal() = default;
    // The name and payload may be left out, and then stay absent instead of becoming empty texts.
    DirectCallSignal(QString type, QString fromCode, std::optional<QString> fromName = std::nullopt,
                     std::optional<QString> payload = std::nullopt);
    // The event name comes separately because the hub delivers it beside the arguments, not among
    // them.
    static DirectCallSignal fromArgs(const QString &eventName, const signalr::HubArguments &arguments);
    QJsonObject toJson() const;

    QString type() const { return m_type; }
    QString fromCode() const { return m_fromCode; }
    std::optional<QString> fromName() const { return m_fromName; }
    std::optional<QString> payload() const { return m_payload; }
    // No field stands behind this text, so it plays no part in comparing two signals.
    QString notificationBody() const;

    friend bool operator==(const DirectCallSignal &, const DirectCallSignal &) = default;

private:
    QVariant fromNameValue() const;
    QVariant payloadValue() const;

    QString m_type = QLatin1String("");
    QString m_fromCode = QLatin1String("");
    // Optional so that a caller without a name can be told from one whose name is empty; the type
    // and code above have no such state.
    std::optional<QString> m_fromName;
    std::optional<QString> m_payload;
};

// A person in a voice room, as a code and a name. GroupVoiceRoomEvent holds it by value, both
// singly and in a list, so this class has to be complete before that one.
class VoiceRoomParticipant {
    Q_GADGET
    Q_PROPERTY(QString velkariCode READ velkariCode CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    VoiceRoomParticipant() = default;
    VoiceRoomParticipant(QString velkariCode, QString name);
    // Takes any JSON value, so an element of a participant array can be passed in without first
    // being turned into an object.
    static VoiceRoomParticipant fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    QString velkariCode() const { return m_velkariCode; }
    QString name() const { return m_name; }

    friend bool operator==(const VoiceRoomParticipant &, const VoiceRoomParticipant &) = default;

private:
    QString m_velkariCode = QLatin1String("");
    QString m_name = QLatin1String("");
};

// Tells which of the optional members of GroupVoiceRoomEvent carry meaning. QML does not see this
// enum; it reads the same names as text through typeName, so a new entry needs its text there too.
enum class GroupVoiceRoomEventType { invitation, joined, participants, participantJoined, participantLeft };

// One class for five kinds of room event, so that they share one stream and keep their order.
// Readers should look at the type first and then at the members that belong to it.
class GroupVoiceRoomEvent {
    Q_GADGET
    Q_PROPERTY(QString typeName READ typeName CONSTANT)
    Q_PROPERTY(qint64 roomId READ roomId CONSTANT)
    Q_PROPERTY(QVariant groupId READ groupIdValue CONSTANT)
    Q_PROPERTY(QVariant groupName READ groupNameValue CONSTANT)
    Q_PROPERTY(QVariant roomName READ roomNameValue CONSTANT)
    Q_PROPERTY(QVariant inviterName READ inviterNameValue CONSTANT)
    Q_PROPERTY(QVariant participant READ participantValue CONSTANT)
    Q_PROPERTY(QVariantList participants READ participantsValue CONSTANT)
    Q_PROPERTY(QVariant participantCode READ participantCodeValue CONSTANT)
public:
    // An "invitation" of room 0; the named constructors build the real ones.
    GroupVoiceRoomEvent() = default;
    // The group id is required here although the member is optional, because the other kinds are
    // built without one.
    static GroupVoiceRoomEvent invitation(qint64 roomId, qint64 groupId, std::optional<QString> groupName,
                                          std::optional<QString> roomName, std::optional<QString> inviterName);
    static GroupVoiceRoomEvent joined(qint64 roomId, std::optional<QString> roomName);
    // Overloads the getter of the same name. C++ allows a static and a non-static member to share
    // a name only while their parameters differ, so the parameters here must stay; the same holds
    // for the other shared names.
    static GroupVoiceRoomEvent participants(qint64 roomId, QList<VoiceRoomParticipant> participants);
    // Takes the whole participant, name included, whereas participantLeft() gets only a code: a
    // listener has to find the person who left by that code.
    static GroupVoiceRoomEvent participantJoined(qint64 roomId, VoiceRoomParticipant participant);
    static GroupVoiceRoomEvent participantLeft(qint64 roomId, QString participantCode);
    QJsonObject toJson() const;

    GroupVoiceRoomEventType type() const { return m_type; }
    // "invitation", "joined", "participants", "participantJoined" or "participantLeft".
    QString typeName() const;
    qint64 roomId() const { return m_roomId; }
    std::optional<qint64> groupId() const { return m_groupId; }
    std::optional<QString> groupName() const { return m_groupName; }
    std::optional<QString> roomName() const { return m_roomName; }
    std::optional<QString> inviterName() const { return m_inviterName; }
    std::optional<VoiceRoomParticipant> participant() const { return m_participant; }
    QList<VoiceRoomParticipant> participants() const { return m_participants; }
    std::optional<QString> participantCode() const { return m_participantCode; }

    friend bool operator==(const GroupVoiceRoomEvent &, const GroupVoiceRoomEvent &) = default;

private:
    // Private, so outside code cannot pair a type with a room at will and has to go through the
    // static functions, which ask for the details of each kind.
    GroupVoiceRoomEvent(GroupVoiceRoomEventType type, qint64 roomId);

    QVariant groupIdValue() const;
    QVariant groupNameValue() const;
    QVariant roomNameValue() const;
    QVariant inviterNameValue() const;
    QVariant participantValue() const;
    // Returns a QVariantList because the property is declared as one, which lets QML walk through
    // the participants as a list.
    QVariantList participantsValue() const;
    QVariant participantCodeValue() const;

    GroupVoiceRoomEventType m_type = GroupVoiceRoomEventType::invitation;
    qint64 m_roomId = 0;
    std::optional<qint64> m_groupId;
    std::optional<QString> m_groupName;
    std::optional<QString> m_roomName;
    std::optional<QString> m_inviterName;
    std::optional<VoiceRoomParticipant> m_participant;
    // Not optional: an empty list looks the same for a room without participants and for an event
    // that carries no list. Only the type tells the two apart.
    QList<VoiceRoomParticipant> m_participants;
    std::optional<QString> m_participantCode;
};

// One signalling message between two members of a voice room. The kind says how the payload is to
// be read; the record itself keeps the payload as plain text.
class GroupVoiceSignal {
    Q_GADGET
    Q_PROPERTY(qint64 roomId READ roomId CONSTANT)
    Q_PROPERTY(QString fromCode READ fromCode CONSTANT)
    Q_PROPERTY(QVariant fromName READ fromNameValue CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString payload READ payload CONSTANT)
public:
    GroupVoiceSignal() = default;
    // Takes its values in the order of the "GroupSignal" arguments. Three of them are plain texts,
    // so the compiler does not notice when two are swapped.
    GroupVoiceSignal(qint64 roomId, QString fromCode, std::optional<QString> fromName, QString kind, QString payload);
    // "GroupSignal": room id, sender code, sender name, kind, payload.
    static GroupVoiceSignal fromArgs(const signalr::HubArguments &arguments);
    QJsonObject toJson() const;

    qint64 roomId() const { return m_roomId; }
    QString fromCode() const { return m_fromCode; }
    std::optional<QString> fromName() const { return m_fromName; }
    QString kind() const { return m_kind; } // "offer", "answer" or "candidate"; "" when missing
    QString payload() const { return m_payload; } // "" when missing

    friend bool operator==(const GroupVoiceSignal &, const GroupVoiceSignal &) = default;

private:
    QVariant fromNameValue() const;

    // A default-built signal names room 0, and the number has no absent state of its own.
    qint64 m_roomId = 0;
    QString m_fromCode = QLatin1String("");
    std::optional<QString> m_fromName;
    QString m_kind = QLatin1String("");
    QString m_payload = QLatin1String("");
};

} // namespace velkari

// These make the records usable inside a QVariant. The macro specialises a Qt template, so it has
// to stand outside the namespace, with full names, after the classes are complete.
Q_DECLARE_METATYPE(velkari::RealtimeMessageChange)
Q_DECLARE_METATYPE(velkari::DirectCallSignal)
Q_DECLARE_METATYPE(velkari::VoiceRoomParticipant)
Q_DECLARE_METATYPE(velkari::GroupVoiceRoomEvent)
Q_DECLARE_METATYPE(velkari::GroupVoiceSignal)
