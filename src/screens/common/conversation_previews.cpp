/*
 * Holds the latest known line of each conversation and words it for a list row. Loaded or sent
 * messages enter through noteMessage, hub events through noteChange and saved records through
 * noteStored; all three end in take, which decides whether a candidate replaces the held entry.
 * Accepted live entries are also written to the local store, and changed tells listeners to read
 * again. The functions at the end only format and touch no state.
 */
#include "conversation_previews.h"

#include "api/api_client.h"
#include "controller/screen_services.h"
#include "realtime/realtime_service.h"
#include "store/local_store.h"

#include <QJsonObject>

namespace velkari {

namespace {

QString firstLine(const QString &text)
{
    // Trimming first keeps leading blank lines from giving an empty result; the second trim
    // removes a carriage return or spaces before the break. "\n hi \r\nthere" gives "hi".
    const QString trimmed = text.trimmed();
    const qsizetype end = trimmed.indexOf(QLatin1Char('\n'));
    return (end < 0 ? trimmed : trimmed.left(end)).trimmed();
}

bool newer(const ConversationPreview &candidate, const ConversationPreview &kept)
{
    // When both ids are known they decide, whatever the times say. An equal id passes, so a
    // changed text of the same message replaces the old one.
    if (candidate.messageId > 0 && kept.messageId > 0)
        return candidate.messageId >= kept.messageId;
    // Without two ids the times decide, and a held entry with no valid time gives way to any
    // candidate.
    return !kept.at.isValid() || candidate.at >= kept.at;
}

// The key names must stay in step with previewOf. Milliseconds are kept so that a record read back
// equals the entry it was made from, and take sees no change.
QJsonObject jsonOf(const ConversationPreview &preview)
{
    return QJsonObject{{QStringLiteral("sender"), preview.sender},
                       {QStringLiteral("own"), preview.own},
                       {QStringLiteral("text"), preview.text},
                       {QStringLiteral("at"), preview.at.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("messageId"), preview.messageId}};
}

// Missing fields become empty, false or zero; a record without text is then refused by take.
ConversationPreview previewOf(const QJsonObject &json)
{
    ConversationPreview preview;
    preview.sender = json.value(QStringLiteral("sender")).toString();
    preview.own = json.value(QStringLiteral("own")).toBool();
    preview.text = json.value(QStringLiteral("text")).toString();
    preview.at = QDateTime::fromString(json.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs).toLocalTime();
    preview.messageId = json.value(QStringLiteral("messageId")).toInteger();
    return preview;
}

} // namespace

ConversationPreviews *ConversationPreviews::of(ControllerParts *controller)
{
    if (!controller || !controller->services())
        return nullptr;
    // The book is a direct child of the controller, which makes this lookup enough to keep one per
    // controller and to connect the signals below just once.
    if (auto *book = controller->findChild<ConversationPreviews *>(QString(), Qt::FindDirectChildrenOnly))
        return book;
    auto *book = new ConversationPreviews(controller);
    ScreenServices *services = controller->services();
    connect(services->realtime(), &RealtimeService::changes, book,
            [book](const RealtimeMessageChange &change) { book->noteChange(change, QDateTime::currentDateTime()); });
    // What one account heard is never shown to the next.
    connect(services->api(), &VelkariApi::sessionChanged, book, [book, services] {
        // A session change that still leaves a session keeps the book.
        if (!services->api()->hasSession())
            book->clear();
    });
    if (LocalStore *store = services->localStore()) {
        book->m_store = store;
        // Reads what the store already holds, then again when it reports a restore. Reading the
        // same records twice is harmless, as take ignores identical entries.
        book->noteStored(store->storedPreviews());
        connect(store, &LocalStore::restored, book, [book, store] { book->noteStored(store->storedPreviews()); });
    }
    return book;
}

std::optional<ConversationPreview> ConversationPreviews::preview(const QString &key) const
{
    const auto it = m_previews.constFind(key);
    if (it == m_previews.cend())
        return std::nullopt;
    return *it;
}

// Returns whether the book changed. An empty text is refused, so a message with nothing to show
// leaves the previous line standing.
bool ConversationPreviews::take(const QString &key, const ConversationPreview &preview)
{
    if (key.isEmpty() || preview.text.isEmpty())
        return false;
    const auto it = m_previews.constFind(key);
    if (it != m_previews.cend() && !newer(preview, *it))
        return false;
    // Since newer() lets ties through, an identical entry is stopped here; otherwise every reload
    // of a page would write to the store and emit changed.
    if (it != m_previews.cend() && it->messageId == preview.messageId && it->text == preview.text
        && it->at == preview.at && it->sender == preview.sender && it->own == preview.own)
        return false;
    m_previews.insert(key, preview);
    return true;
}

void ConversationPreviews::note(const QString &key, const ConversationPreview &preview)
{
    if (!take(key, preview))
        return;
    if (m_store)
        m_store->keepPreview(StoredPreview{key, jsonOf(preview)});
    emit changed();
}

void ConversationPreviews::noteStored(const QList<StoredPreview> &stored)
{
    bool any = false;
    // take must stay on the left of the "||": on the right, the first accepted record would
    // short-circuit it and the rest would be skipped.
    for (const StoredPreview &kept : stored)
        any = take(kept.key, previewOf(kept.preview)) || any;
    if (any)
        emit changed();
}

void ConversationPreviews::noteMessage(const QString &key, const ChatMessage &message, qint64 currentUserId)
{
    ConversationPreview preview;
    // The check above zero keeps an unknown user id of 0 from matching a sender id of 0.
    preview.own = currentUserId > 0 && message.senderId() == currentUserId;
    if (const std::optional<AppUser> sender = message.sender())
        preview.sender = sender->label();
    preview.text = previewText(message);
    preview.at = message.sentAt().toLocalTime();
    preview.messageId = message.id();
    note(key, preview);
}

void ConversationPreviews::noteChange(const RealtimeMessageChange &change, const QDateTime &arrivedAt)
{
    if (change.eventType() != QStringLiteral("message.created"))
        return;
    const QString text = firstLine(change.preview().value_or(QString()));
    QString key;
    // An event of another kind, or one lacking its group id or sender code, leaves the key empty
    // and is dropped below.
    if (change.conversationKind() == QStringLiteral("group") && change.groupId())
        key = QStringLiteral("group/") + QString::number(*change.groupId());
    else if (change.conversationKind() == QStringLiteral("direct") && change.senderCode())
        key = QStringLiteral("direct/") + *change.senderCode();
    if (key.isEmpty() || text.isEmpty())
        return;
    ConversationPreview preview;
    preview.sender = change.senderName().value_or(QString());
    preview.text = text;
    // The time is the moment of arrival on this device, not one taken from the event.
    preview.at = arrivedAt;
    preview.messageId = change.messageId().value_or(0);
    note(key, preview);
}

void ConversationPreviews::clear()
{
    if (m_previews.isEmpty())
        return;
    // Empties the entries in memory only; nothing is removed from the local store here.
    m_previews.clear();
    emit changed();
}

QString previewText(const ChatMessage &message)
{
    const QString text = firstLine(message.content().value_or(QString()));
    if (!text.isEmpty())
        return text;
    if (message.isImage())
        return QStringLiteral("Fotoğraf");
    const QString name = message.originalFileName().value_or(QString());
    if (!name.isEmpty())
        return name;
    // An empty result means there is nothing to show, and take will refuse it.
    return message.mediaUrl() || message.downloadUrl() ? QStringLiteral("Dosya") : QString();
}

QString previewLine(const std::optional<ConversationPreview> &preview, bool group, const QString &draftText)
{
    // A draft of nothing but white space comes out empty and does not hide the last message.
    const QString draft = firstLine(draftText);
    if (!draft.isEmpty())
        return QStringLiteral("Taslak: ") + draft;
    if (!preview)
        return QString();
    if (preview->own)
        return QStringLiteral("Sen: ") + preview->text;
    if (group && !preview->sender.isEmpty())
        return preview->sender + QStringLiteral(": ") + preview->text;
    return preview->text;
}

// Both times must be in the same zone, since their dates are compared as they stand.
QString previewTime(const QDateTime &at, const QDateTime &now)
{
    if (!at.isValid())
        return QString();
    static const char *const months[]
        = {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
    const QDate day = at.date();
    const QDate today = now.date();
    if (day == today)
        return at.toString(QStringLiteral("HH:mm"));
    // Comes before the year test, so on 1 January 2026 the day before reads "Dün", while 30
    // December reads "30 Ara 2025".
    if (day == today.addDays(-1))
        return QStringLiteral("Dün");
    const QString dayMonth = QString::number(day.day()) + QLatin1Char(' ') + QString::fromUtf8(months[day.month() - 1]);
    if (day.year() == today.year())
        return dayMonth;
    return dayMonth + QLatin1Char(' ') + QString::number(day.year());
}

} // namespace velkari
