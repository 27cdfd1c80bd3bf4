#pragma once
// The last message the client knows of each conversation this session
// ("direct/<code>", "group/<id>", the keys of the composer's drafts): from the
// pages the chats loaded and sent, and from the hub's "message.created"
// events. The server's records carry no last message, so a conversation the
// client heard nothing of has none. Kept in the local store across restarts;
// forgotten when the session ends.
#include "controller/controller_parts.h"
#include "models/models.h"
#include "realtime/realtime_records.h"
#include "store/stored_records.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace velkari {

class LocalStore;

struct ConversationPreview {
    QString sender; // the sender's label ("" when not known)
    bool own = false; // sent by the signed-in user
    QString text; // one line
    QDateTime at; // local time
    qint64 messageId = 0; // 0 when not known (a hub event without one)
};

class ConversationPreviews : public QObject {
    Q_OBJECT
public:
    // The one book of `controller`'s session, made on first use.
    static ConversationPreviews *of(ControllerParts *controller);

    std::optional<ConversationPreview> preview(const QString &key) const;
    // Keeps `preview` unless the book holds a newer message for `key`.
    void note(const QString &key, const ConversationPreview &preview);
    void noteMessage(const QString &key, const ChatMessage &message, qint64 currentUserId);
    void noteChange(const RealtimeMessageChange &change, const QDateTime &arrivedAt);
    void clear();

signals:
    void changed();

private:
    using QObject::QObject;
    // What the local store kept: taken where nothing newer is known, not written back.
    void noteStored(const QList<StoredPreview> &stored);
    bool take(const QString &key, const ConversationPreview &preview);

    QHash<QString, ConversationPreview> m_previews;
    QPointer<LocalStore> m_store;
};

// A message as one line: its text's first line, else "Fotoğraf" or the file's name.
QString previewText(const ChatMessage &message);
// The row's second line: "Taslak: …" while a draft waits, else "Sen: …", the
// sender and the text in a group, or the text alone from the partner.
QString previewLine(const std::optional<ConversationPreview> &preview, bool group, const QString &draftText);
// "14:05" today, "Dün" yesterday, "3 Oca" this year, "3 Oca 2025" before.
QString previewTime(const QDateTime &at, const QDateTime &now);

} // namespace velkari
