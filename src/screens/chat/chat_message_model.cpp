/*
 * Presents chat messages as list rows. Roles that need no neighbour are answered by roleData
 * through the base class, while those that read the row before branch off in data() to
 * neighbourData. The constructor connects the model to its own change signals, so that inserts,
 * removals, moves and edits make the affected neighbours announce themselves too. m_today and
 * m_unreadSeparatorId are model state that rows depend on, so their setters announce the rows as
 * well, and a timer renews the day after midnight.
 */
#include "chat_message_model.h"

#include "message_grouping.h"

namespace velkari {

namespace {
QString timeText(const QDateTime &sentAt)
{
    return sentAt.isValid() ? sentAt.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString senderLabel(const ChatMessage &message)
{
    const auto sender = message.sender();
    return sender ? sender->label() : QString();
}
} // namespace

ChatMessageModel::ChatMessageModel(QObject *parent)
    : KeyedListModel(parent)
    , m_today(QDate::currentDate())
{
    // A row's neighbour roles follow the row before it: an insert changes the
    // row after the inserted ones, a removal the row that closes the gap.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) { announceNeighbourRoles(last + 1, last + 1); });
    // With rows 2 to 4 removed, the old row 5 now sits at 2, which is `first`. When the tail was
    // removed there is no such row, and the clipping in announceNeighbourRoles drops the call.
    connect(this, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int) { announceNeighbourRoles(first, first); });
    // A move changes neighbours both where the rows left and where they arrived, so the whole list
    // is announced instead of working out the places.
    connect(this, &QAbstractItemModel::rowsMoved, this, [this] { announceNeighbourRoles(0, rowCount() - 1); });
    connect(this, &QAbstractItemModel::dataChanged, this, &ChatMessageModel::onRowsChanged);
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        setToday(QDate::currentDate());
        armMidnight();
    });
    armMidnight();
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},
        {ContentRole, "content"},
        {TimeTextRole, "timeText"},
        {SenderIdRole, "senderId"},
        {SenderLabelRole, "senderLabel"},
        {IsImageRole, "isImage"},
        {MediaUrlRole, "mediaUrl"},
        {DownloadUrlRole, "downloadUrl"},
        {HasAttachmentRole, "hasAttachment"},
        {FileLabelRole, "fileLabel"},
        {MessageRole, "message"},
        {UnreadSeparatorRole, "unreadSeparator"},
        {FullTimeTextRole, "fullTimeText"},
        {DateSeparatorRole, "dateSeparator"},
        {ContinuesGroupRole, "continuesGroup"},
        {SenderShownRole, "senderShown"},
    };
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    // These must be caught before the base class: roleData receives a message without its row, so
    // it cannot look at the one before.
    if (role == DateSeparatorRole || role == ContinuesGroupRole || role == SenderShownRole) {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return neighbourData(index.row(), role);
    }
    return KeyedListModel::data(index, role);
}

// Expects a valid row, which data() has checked. Row 0 has no predecessor and hands the grouping
// functions a null pointer.
QVariant ChatMessageModel::neighbourData(int row, int role) const
{
    const ChatMessage &message = at(row);
    const ChatMessage *previous = row > 0 ? &at(row - 1) : nullptr;
    if (role == DateSeparatorRole)
        return grouping::dateSeparator(previous, message, m_today);
    // A new day, or the unread line, starts a group of its own.
    const bool unreadAbove = m_unreadSeparatorId != 0 && message.id() == m_unreadSeparatorId;
    const bool continues = grouping::continuesGroup(previous, message, unreadAbove);
    if (role == ContinuesGroupRole)
        return continues;
    // Built on `continues`, so an unread line in the middle of one sender's run makes the name
    // show again below it.
    return m_senderLines && !continues && !senderLabel(message).isEmpty();
}

void ChatMessageModel::announceNeighbourRoles(int first, int last, QList<int> roles)
{
    first = std::max(first, 0);
    // Callers may pass one row too many. After appending row 5 to five rows, the request is 6 to
    // 6; `last` becomes 5 and nothing is emitted. An empty model gives -1 and ends the same way.
    last = std::min(last, rowCount() - 1);
    if (first > last)
        return;
    if (roles.isEmpty())
        roles = {DateSeparatorRole, ContinuesGroupRole, SenderShownRole};
    emit dataChanged(index(first), index(last), roles);
}

void ChatMessageModel::onRowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    // What this model announces about neighbours needs no second round.
    static const QList<int> derived = {DateSeparatorRole, ContinuesGroupRole, SenderShownRole, UnreadSeparatorRole};
    // announceNeighbourRoles emits dataChanged, which comes straight back here; without this test
    // the two would call each other without end. An empty role list means that any role may have
    // changed, so it goes on.
    if (!roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) { return derived.contains(role); }))
        return;
    // A changed time or sender changes the row itself and the one after it.
    announceNeighbourRoles(topLeft.row(), bottomRight.row() + 1);
}

void ChatMessageModel::setSenderLines(bool on)
{
    if (on == m_senderLines)
        return;
    m_senderLines = on;
    // Only this role reads the flag; grouping and date lines stay as they are.
    announceNeighbourRoles(0, rowCount() - 1, {SenderShownRole});
    emit senderLinesChanged();
}

void ChatMessageModel::setToday(QDate today)
{
    if (today == m_today)
        return;
    // Set before the announcement, because views read the date line again while the signal is
    // being delivered.
    m_today = today;
    announceNeighbourRoles(0, rowCount() - 1, {DateSeparatorRole});
}

void ChatMessageModel::armMidnight()
{
    // A second past the next local midnight: "Bugün" becomes "Dün".
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    // At 23:59:30 the wait is 31 seconds. The one-second floor keeps a zero or negative difference
    // from firing the timer in a tight loop.
    m_midnight.start(std::chrono::milliseconds(std::max<qint64>(1000, now.msecsTo(next))));
}

QString ChatMessageModel::fileLabel(const ChatMessage &message)
{
    // A name that is present but empty counts as missing, and so does an empty type below.
    if (const auto name = message.originalFileName(); name && !name->isEmpty())
        return *name;
    if (const auto type = message.fileType(); type && !type->isEmpty())
        return *type;
    return QStringLiteral("Dosya eki");
}

qint64 ChatMessageModel::largestIncomingId(const QList<ChatMessage> &messages, qint64 userId)
{
    // Ids are compared, not positions, so the order of the list does not matter here.
    qint64 largest = 0;
    for (const ChatMessage &message : messages)
        if (message.senderId() != userId)
            largest = std::max(largest, message.id());
    return largest;
}

qint64 ChatMessageModel::firstUnreadId(const QList<ChatMessage> &messages, qint64 userId, qint64 unread)
{
    if (unread <= 0 || messages.isEmpty())
        return 0;
    qint64 seen = 0;
    // Walks from newest to oldest and therefore needs the list oldest first. With ids 1 to 5,
    // where 4 is the user's own, and 2 unread: 5 counts one, 4 is skipped, 3 counts two and is
    // returned. With 9 unread the loop runs out and the result is 1.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->senderId() != userId && ++seen == unread)
            return it->id();
    }
    return messages.first().id();
}

void ChatMessageModel::setUnreadSeparatorId(qint64 id)
{
    if (id == m_unreadSeparatorId)
        return;
    const qint64 before = m_unreadSeparatorId;
    // The new id must be in place before either row announces, since roleData and neighbourData
    // compare against it.
    m_unreadSeparatorId = id;
    announceSeparatorAt(before);
    announceSeparatorAt(id);
    emit unreadSeparatorIdChanged();
}

void ChatMessageModel::announceSeparatorAt(qint64 id)
{
    // An id without a row announces nothing but stays set, so its message carries the line if it
    // is inserted later.
    const int row = id != 0 ? rowOf(id) : -1;
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    // The unread line also starts a group.
    emit dataChanged(at, at, {UnreadSeparatorRole, ContinuesGroupRole, SenderShownRole});
}

qint64 ChatMessageModel::idAt(int row) const
{
    return row >= 0 && row < rowCount() ? at(row).id() : 0;
}

qint64 ChatMessageModel::senderIdAt(int row) const
{
    return row >= 0 && row < rowCount() ? at(row).senderId() : 0;
}

QString ChatMessageModel::fullTimeTextAt(int row) const
{
    return row >= 0 && row < rowCount() ? grouping::fullTimeText(at(row).sentAt()) : QString();
}

QList<int> ChatMessageModel::changedRoles(const ChatMessage &before, const ChatMessage &after) const
{
    if (before == after)
        return {};
    QList<int> roles;
    // Relies on the enum order: a role placed outside this range is not compared. The id is the
    // row's key, the separator depends on the model's own state, and the neighbour roles follow
    // through onRowsChanged.
    for (int role = ContentRole; role <= FullTimeTextRole; ++role)
        if (role != MessageRole && role != UnreadSeparatorRole && roleData(before, role) != roleData(after, role))
            roles.append(role);
    // Appended for any difference, even one that no other role shows, because this role hands out
    // the whole message.
    roles.append(MessageRole);
    return roles;
}

QVariant ChatMessageModel::roleData(const ChatMessage &message, int role) const
{
    switch (role) {
    case MessageIdRole:
        return message.id();
    case ContentRole:
        return message.content().value_or(QString());
    case TimeTextRole:
        return timeText(message.sentAt());
    case SenderIdRole:
        return message.senderId();
    case SenderLabelRole:
        return senderLabel(message);
    case IsImageRole:
        return message.isImage();
    case MediaUrlRole:
        return message.mediaUrl().value_or(QString());
    case DownloadUrlRole:
        return message.downloadUrl().value_or(QString());
    case HasAttachmentRole:
        // Tests presence, not content: an attachment whose address is an empty string still
        // counts.
        return message.mediaUrl().has_value() || message.downloadUrl().has_value();
    case FileLabelRole:
        return fileLabel(message);
    case MessageRole:
        return QVariant::fromValue(message);
    case UnreadSeparatorRole:
        // Zero stands for no separator, so it must not match a message whose id is 0.
        return m_unreadSeparatorId != 0 && message.id() == m_unreadSeparatorId;
    case FullTimeTextRole:
        return grouping::fullTimeText(message.sentAt());
    default:
        return {};
    }
}

} // namespace velkari
