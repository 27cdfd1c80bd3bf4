/*
 * Builds change records from JSON, writes them back and derives the key that identifies a change
 * for notifications. fromJson() collects the values in a Fields and passes it through the
 * constructor, which guarantees a non-empty event type. toJson() and notificationKey() then read
 * those fields without altering them. The getters at the end wrap the optional fields in QVariant
 * for the Qt properties.
 */
#include "realtime/realtime_records.h"

#include "models/record_support.h"

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> textField(const QJsonObject &map, QLatin1StringView key)
{
    return stringOf(pick(map, key));
}

std::optional<qint64> intField(const QJsonObject &map, QLatin1StringView key)
{
    return detail::optionalIntOf(pick(map, key));
}

// With 12 and "g" this gives "g12". Without a value it gives empty text, so the segment in the key
// stays blank while its colon remains.
QString numberOr(const std::optional<qint64> &value, const QString &prefix)
{
    return value ? prefix + QString::number(*value) : QString();
}
} // namespace

// Objects built from Fields, fromJson() included, pass through here, which is why an event type
// given as "" also ends up as "refresh".
RealtimeMessageChange::RealtimeMessageChange(Fields fields)
    : m_f(std::move(fields))
{
    if (m_f.eventType.isEmpty())
        m_f.eventType = u"refresh"_s;
}

RealtimeMessageChange RealtimeMessageChange::fromJson(const QJsonValue &value, std::optional<QString> eventType)
{
    const QJsonObject map = asMap(value);
    Fields f;
    // A given event type is taken even when the object names another one, so the object's
    // "eventType" is then not read at all.
    if (eventType)
        f.eventType = *eventType;
    else
        f.eventType = textField(map, "eventType"_L1).value_or(u"refresh"_s);
    // The change id may arrive under three different names; the other fields have one each.
    f.changeId = stringOf(pick(map, {"changeId"_L1, "id"_L1, "notificationId"_L1}));
    f.conversationKey = textField(map, "conversationKey"_L1);
    f.conversationKind = textField(map, "conversationKind"_L1);
    f.messageId = intField(map, "messageId"_L1);
    f.senderId = intField(map, "senderId"_L1);
    f.senderCode = textField(map, "senderCode"_L1);
    f.senderName = textField(map, "senderName"_L1);
    f.receiverId = intField(map, "receiverId"_L1);
    f.groupId = intField(map, "groupId"_L1);
    f.groupName = textField(map, "groupName"_L1);
    f.preview = textField(map, "preview"_L1);
    f.notificationTitle = textField(map, "notificationTitle"_L1);
    f.notificationBody = textField(map, "notificationBody"_L1);
    return RealtimeMessageChange(std::move(f));
}

// Writes the derived notificationKey beside the stored fields. fromJson() does not read it back,
// as it can be computed again from the rest.
QJsonObject RealtimeMessageChange::toJson() const
{
    using detail::jsonOf;
    return QJsonObject{{u"eventType"_s, m_f.eventType},
                       {u"changeId"_s, jsonOf(m_f.changeId)},
                       {u"conversationKey"_s, jsonOf(m_f.conversationKey)},
                       {u"conversationKind"_s, jsonOf(m_f.conversationKind)},
                       {u"messageId"_s, jsonOf(m_f.messageId)},
                       {u"senderId"_s, jsonOf(m_f.senderId)},
                       {u"senderCode"_s, jsonOf(m_f.senderCode)},
                       {u"senderName"_s, jsonOf(m_f.senderName)},
                       {u"receiverId"_s, jsonOf(m_f.receiverId)},
                       {u"groupId"_s, jsonOf(m_f.groupId)},
                       {u"groupName"_s, jsonOf(m_f.groupName)},
                       {u"preview"_s, jsonOf(m_f.preview)},
                       {u"notificationTitle"_s, jsonOf(m_f.notificationTitle)},
                       {u"notificationBody"_s, jsonOf(m_f.notificationBody)},
                       {u"notificationKey"_s, notificationKey()}};
}

// Picks the most specific identity available: the change id, then the conversation key, then the
// message id with its group, sender and receiver, and last a key made of the event type, the
// conversation and the text.
QString RealtimeMessageChange::notificationKey() const
{
    // An empty change id counts as none, so the conversation key can still serve.
    const bool hasChangeId = m_f.changeId && !m_f.changeId->isEmpty();
    const std::optional<QString> explicitKey = hasChangeId ? m_f.changeId : m_f.conversationKey;
    // Tested again because the conversation key may be present but empty, and then the key has to
    // be built from the other fields.
    if (explicitKey && !explicitKey->isEmpty())
        return *explicitKey;

    const QString group = numberOr(m_f.groupId, u"g"_s);
    QString sender;
    // The numeric id wins over the code. Only the id gets a prefix, so id 3 gives "s3" while a
    // code is used as it stands.
    if (m_f.senderId)
        sender = u"s"_s + QString::number(*m_f.senderId);
    else if (m_f.senderCode)
        sender = *m_f.senderCode;
    const QString receiver = numberOr(m_f.receiverId, u"r"_s);

    // Message 5 from sender 3 in group 12, with no receiver, gives "message:5:g12:s3:". Event type
    // and text are left out, so another event about the same message with the same ids gets the
    // same key.
    if (m_f.messageId)
        return u"message:"_s + QString::number(*m_f.messageId) + u':' + group + u':' + sender + u':' + receiver;
    // A preview that is present but empty still wins over the notification body. A "refresh" of
    // kind "group" for group 12, sender 3, preview "hi" and no receiver gives
    // "refresh:group::g12:s3::hi".
    const QString text = m_f.preview ? *m_f.preview : m_f.notificationBody.value_or(QString());
    return m_f.eventType + u':' + m_f.conversationKind.value_or(u"null"_s) + u"::"_s + group + u':' + sender + u':'
        + receiver + u':' + text;
}

// Compares the sender's code only, so a change in the same conversation that carries another
// sender's code does not match. An absent kind or code never equals a value.
bool RealtimeMessageChange::matchesDirect(const QString &code) const
{
    return m_f.conversationKind == u"direct"_s && m_f.senderCode == code;
}

// An absent group id does not match any number, not even 0.
bool RealtimeMessageChange::matchesGroup(qint64 groupId) const
{
    return m_f.conversationKind == u"group"_s && m_f.groupId == groupId;
}

// This getter and those below back the QVariant properties, since QML cannot read a std::optional
// directly.
QVariant RealtimeMessageChange::changeIdValue() const
{
    return detail::variantOf(m_f.changeId);
}
QVariant RealtimeMessageChange::conversationKeyValue() const
{
    return detail::variantOf(m_f.conversationKey);
}
QVariant RealtimeMessageChange::conversationKindValue() const
{
    return detail::variantOf(m_f.conversationKind);
}
QVariant RealtimeMessageChange::messageIdValue() const
{
    return detail::variantOf(m_f.messageId);
}
QVariant RealtimeMessageChange::senderIdValue() const
{
    return detail::variantOf(m_f.senderId);
}
QVariant RealtimeMessageChange::senderCodeValue() const
{
    return detail::variantOf(m_f.senderCode);
}
QVariant RealtimeMessageChange::senderNameValue() const
{
    return detail::variantOf(m_f.senderName);
}
QVariant RealtimeMessageChange::receiverIdValue() const
{
    return detail::variantOf(m_f.receiverId);
}
QVariant RealtimeMessageChange::groupIdValue() const
{
    return detail::variantOf(m_f.groupId);
}
QVariant RealtimeMessageChange::groupNameValue() const
{
    return detail::variantOf(m_f.groupName);
}
QVariant RealtimeMessageChange::previewValue() const
{
    return detail::variantOf(m_f.preview);
}
QVariant RealtimeMessageChange::notificationTitleValue() const
{
    return detail::variantOf(m_f.notificationTitle);
}
QVariant RealtimeMessageChange::notificationBodyValue() const
{
    return detail::variantOf(m_f.notificationBody);
}

} // namespace velkari
