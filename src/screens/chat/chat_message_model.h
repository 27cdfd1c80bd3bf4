#pragma once
// The messages of one conversation, oldest first, keyed by message id: a
// reload that brings the same page changes no row, so the list keeps its
// delegates, scroll position and decoded pictures.
#include "keyed_list_model.h"

#include "models/chat_message.h"

#include <QtQml/qqmlregistration.h>

namespace velkari {

class ChatMessageModel : public KeyedListModel<ChatMessage, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a conversation state")

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        ContentRole, // "" when the message has no text
        TimeTextRole, // "HH:mm" in local time
        SenderIdRole,
        SenderLabelRole, // "" when the message carries no sender
        IsImageRole,
        MediaUrlRole, // "" when absent
        DownloadUrlRole, // "" when absent
        HasAttachmentRole,
        FileLabelRole,
        MessageRole, // the ChatMessage itself
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    // What the file button of a message reads: its file name, else its type, else "Dosya eki".
    static QString fileLabel(const ChatMessage &message);
    // The largest id among messages not sent by `userId`; 0 when there is none.
    static qint64 largestIncomingId(const QList<ChatMessage> &messages, qint64 userId);

    // The id of the message in `row`, or 0.
    Q_INVOKABLE qint64 idAt(int row) const;

protected:
    qint64 keyOf(const ChatMessage &message) const override { return message.id(); }
    QList<int> changedRoles(const ChatMessage &before, const ChatMessage &after) const override;
    QVariant roleData(const ChatMessage &message, int role) const override;
};

} // namespace velkari
