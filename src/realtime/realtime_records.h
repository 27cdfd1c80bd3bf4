#pragma once
// Records decoded from hub events. Immutable values, readable from QML by name.
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace velkari {

// A change the dashboard and notifications react to.
class RealtimeMessageChange {
    Q_GADGET
    Q_PROPERTY(QString eventType READ eventType CONSTANT)
    Q_PROPERTY(QString notificationKey READ notificationKey CONSTANT)
public:
    RealtimeMessageChange() = default;
    // `eventType` wins over the object's own "eventType"; default "refresh".
    static RealtimeMessageChange fromJson(const QJsonValue &value,
                                          std::optional<QString> eventType = std::nullopt);

    QString eventType() const;
    std::optional<QString> changeId() const;
    std::optional<QString> conversationKey() const;
    std::optional<QString> conversationKind() const;
    std::optional<qint64> messageId() const;
    std::optional<qint64> senderId() const;
    std::optional<QString> senderCode() const;
    std::optional<QString> senderName() const;
    std::optional<qint64> receiverId() const;
    std::optional<qint64> groupId() const;
    std::optional<QString> groupName() const;
    std::optional<QString> preview() const;
    std::optional<QString> notificationTitle() const;
    std::optional<QString> notificationBody() const;

    QString notificationKey() const;
    bool matchesDirect(const QString &code) const;
    bool matchesGroup(qint64 groupId) const;
    // fields and a builder for the handlers: implementer's choice
};

// One direct-call event ("IncomingCall", "CallAnswered", "IceCandidate",
// "CallRejected", "CallEnded").
class DirectCallSignal {
    Q_GADGET
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString fromCode READ fromCode CONSTANT)
    Q_PROPERTY(QVariant fromName READ fromNameValue CONSTANT)
public:
    DirectCallSignal() = default;
    static DirectCallSignal fromArgs(const QString &eventName, const QJsonArray &arguments);
    QString type() const;
    QString fromCode() const;
    std::optional<QString> fromName() const;
    std::optional<QString> payload() const;
    QString notificationBody() const;
};

class VoiceRoomParticipant {
    Q_GADGET
    Q_PROPERTY(QString velkariCode READ velkariCode CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    VoiceRoomParticipant() = default;
    VoiceRoomParticipant(QString velkariCode, QString name);
    static VoiceRoomParticipant fromJson(const QJsonValue &value);
    QString velkariCode() const;
    QString name() const;
};

enum class GroupVoiceRoomEventType { invitation, joined, participants, participantJoined, participantLeft };

class GroupVoiceRoomEvent {
    Q_GADGET
public:
    static GroupVoiceRoomEvent invitation(qint64 roomId, qint64 groupId, std::optional<QString> groupName,
                                          std::optional<QString> roomName, std::optional<QString> inviterName);
    static GroupVoiceRoomEvent joined(qint64 roomId, std::optional<QString> roomName);
    static GroupVoiceRoomEvent participants(qint64 roomId, QList<VoiceRoomParticipant> participants);
    static GroupVoiceRoomEvent participantJoined(qint64 roomId, VoiceRoomParticipant participant);
    static GroupVoiceRoomEvent participantLeft(qint64 roomId, QString participantCode);

    GroupVoiceRoomEventType type() const;
    qint64 roomId() const;
    std::optional<qint64> groupId() const;
    std::optional<QString> groupName() const;
    std::optional<QString> roomName() const;
    std::optional<QString> inviterName() const;
    std::optional<VoiceRoomParticipant> participant() const;
    QList<VoiceRoomParticipant> participants() const;
    std::optional<QString> participantCode() const;
};

class GroupVoiceSignal {
    Q_GADGET
public:
    qint64 roomId() const;
    QString fromCode() const;
    std::optional<QString> fromName() const;
    QString kind() const;    // "offer", "answer" or "candidate"; "" when missing
    QString payload() const; // "" when missing
};

} // namespace velkari
