/*
 * Turns dashboards, conversations and conversation previews into compact JSON bytes and back. The
 * encoders build an object and pass it to one shared writer, and the decoders return nullopt for a
 * record they cannot use, so callers must handle its absence. A conversation is wrapped with its
 * key and a kind word, because the kind decides which thread type reads it back. Nothing is kept
 * between calls.
 */
#include "stored_records.h"

#include "models/json_readers.h"
#include "models/json_tree.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> objectOf(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
} // namespace

QByteArray encodeDashboard(const ChatDashboard &dashboard)
{
    return compact(dashboard.toJson());
}

std::optional<ChatDashboard> decodeDashboard(const QByteArray &bytes)
{
    // A restored start waits for this one: the answers' fast reader, Qt's for anything it refuses.
    if (const std::optional<JsonTree> tree = JsonTree::parse(bytes))
        return ChatDashboard::fromJson(tree->root());
    // Reached only after the fast reader refused the bytes. The result is nullopt when Qt's parser
    // refuses them too or the top level is not an object.
    const std::optional<QJsonObject> object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    return ChatDashboard::fromJson(*object);
}

QByteArray encodeConversation(const StoredConversation &conversation)
{
    QJsonObject thread;
    QString kind;
    // The exact type held in the variant picks the kind. With any other type the kind stays empty,
    // and decodeConversation rejects such a record.
    if (conversation.thread.metaType() == QMetaType::fromType<DirectThread>()) {
        thread = conversation.thread.value<DirectThread>().toJson();
        kind = u"direct"_s;
    } else if (conversation.thread.metaType() == QMetaType::fromType<GroupThread>()) {
        thread = conversation.thread.value<GroupThread>().toJson();
        kind = u"group"_s;
    }
    QJsonArray messages;
    for (const ChatMessage &message : conversation.messages)
        messages.append(message.toJson());
    // insert replaces a value already under the same name, so the page held by the conversation
    // wins over whatever the thread wrote for itself.
    thread.insert(u"messages"_s, messages);
    thread.insert(u"hasMore"_s, conversation.hasMore);
    // No next id is written as JSON null, so the field is present either way.
    thread.insert(u"nextBeforeId"_s, conversation.nextBeforeId ? QJsonValue(*conversation.nextBeforeId) : QJsonValue());
    return compact(QJsonObject{{u"key"_s, conversation.key}, {u"kind"_s, kind}, {u"thread"_s, thread}});
}

std::optional<StoredConversation> decodeConversation(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    StoredConversation out;
    out.key = object->value(u"key"_s).toString();
    const QString kind = object->value(u"kind"_s).toString();
    const QJsonValue thread = object->value(u"thread"_s);
    if (kind == u"direct"_s) {
        const DirectThread read = DirectThread::fromJson(thread);
        out.messages = read.messages();
        out.hasMore = read.hasMore();
        out.nextBeforeId = read.nextBeforeId();
        out.thread = QVariant::fromValue(read);
    } else if (kind == u"group"_s) {
        const GroupThread read = GroupThread::fromJson(thread);
        out.messages = read.messages();
        out.hasMore = read.hasMore();
        out.nextBeforeId = read.nextBeforeId();
        out.thread = QVariant::fromValue(read);
    } else {
        return std::nullopt;
    }
    // toString gives an empty string for a missing or non-text key, so this one check covers both
    // cases.
    if (out.key.isEmpty())
        return std::nullopt;
    return out;
}

QByteArray encodePreview(const StoredPreview &preview)
{
    return compact(QJsonObject{{u"key"_s, preview.key}, {u"preview"_s, preview.preview}});
}

std::optional<StoredPreview> decodePreview(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = objectOf(bytes);
    if (!object || object->value(u"key"_s).toString().isEmpty())
        return std::nullopt;
    // A missing preview reads as an empty object and the record is still accepted; only the key is
    // required.
    return StoredPreview{object->value(u"key"_s).toString(), object->value(u"preview"_s).toObject()};
}

} // namespace velkari
