#pragma once
// The messages of one conversation, oldest first, keyed by message id: a
// reload that brings the same page changes no row, so the list keeps its
// delegates, scroll position and decoded pictures.
//
// One row may carry the unread separator ("Okunmamış mesajlar" above it): a
// decoration of the row, set once by the page, that stays on that message
// whatever arrives later.
//
// Three roles depend on the row before (message_grouping.h): the date line
// above a row, whether it continues the group of the one before, and whether
// it shows its sender line. Rows whose neighbour changed announce them.
#include "keyed_list_model.h"

#include "models/chat_message.h"

#include <QDate>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class ChatMessageModel : public KeyedListModel<ChatMessage, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a conversation state")
    // The message the separator sits above; 0 for none.
    Q_PROPERTY(qint64 unreadSeparatorId READ unreadSeparatorId NOTIFY unreadSeparatorIdChanged)
    // Whether the first message of a group shows its sender; off in direct
    // chats, where the header names the partner.
    Q_PROPERTY(bool senderLines READ senderLines WRITE setSenderLines NOTIFY senderLinesChanged)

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
        UnreadSeparatorRole, // true on the row the separator sits above
        FullTimeTextRole, // "3 Ocak 2026 Cumartesi 14:05", local time
        DateSeparatorRole, // "Bugün", "Dün", "3 Ocak", "3 Ocak 2026" above a day's first row, else ""
        ContinuesGroupRole, // same sender as the row before, within five minutes, same day
        SenderShownRole, // the row's sender line shows (first of a group, senderLines on, a sender known)
    };
    Q_ENUM(Role)

    explicit ChatMessageModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // What the file button of a message reads: its file name, else its type, else "Dosya eki".
    static QString fileLabel(const ChatMessage &message);
    // The largest id among messages not sent by `userId`; 0 when there is none.
    static qint64 largestIncomingId(const QList<ChatMessage> &messages, qint64 userId);

    // Where the separator goes when `unread` messages were unread: above the
    // unread-th newest message not sent by `userId`; when fewer such messages
    // are loaded, above the oldest loaded message (the first unread is older
    // still). 0 for none: nothing unread, or no messages.
    static qint64 firstUnreadId(const QList<ChatMessage> &messages, qint64 userId, qint64 unread);

    // The id of the message in `row`, or 0.
    Q_INVOKABLE qint64 idAt(int row) const;
    // The sender's id of the message in `row`, or 0.
    Q_INVOKABLE qint64 senderIdAt(int row) const;
    // The full date and time of the message in `row` (the time's tooltip), or "".
    Q_INVOKABLE QString fullTimeTextAt(int row) const;

    qint64 unreadSeparatorId() const { return m_unreadSeparatorId; }
    // Moves the separator above the message `id` (0: removes it); the rows it
    // leaves and reaches announce the role.
    void setUnreadSeparatorId(qint64 id);

    bool senderLines() const { return m_senderLines; }
    void setSenderLines(bool on);

    // The day "Bugün" names; today's local date, followed across midnight.
    // Tests fix it.
    QDate today() const { return m_today; }
    void setToday(QDate today);

signals:
    void unreadSeparatorIdChanged();
    void senderLinesChanged();

protected:
    qint64 keyOf(const ChatMessage &message) const override { return message.id(); }
    QList<int> changedRoles(const ChatMessage &before, const ChatMessage &after) const override;
    QVariant roleData(const ChatMessage &message, int role) const override;

private:
    void announceSeparatorAt(qint64 id);
    // Rows first..last (clipped) announce the roles that read the row before.
    void announceNeighbourRoles(int first, int last, QList<int> roles = {});
    void onRowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void armMidnight();
    QVariant neighbourData(int row, int role) const;

    qint64 m_unreadSeparatorId = 0;
    bool m_senderLines = true;
    QDate m_today;
    QTimer m_midnight;
};

} // namespace velkari
