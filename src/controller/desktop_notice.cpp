/*
 * Builds a notification's texts and click target from one hub change. Title and body are cut by
 * shortPreview while the names stay whole, and the thread is derived from whichever target was set
 * before it.
 */
#include "desktop_notice.h"

namespace velkari {

namespace {
QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}
} // namespace

DesktopNotice DesktopNotice::fromChange(const RealtimeMessageChange &change, const QString &title)
{
    DesktopNotice notice;
    notice.title = shortPreview(title);
    // Group messages carry "sender: text" as their body; direct ones the text.
    const QString body = textOf(change.notificationBody()).trimmed();
    notice.body = shortPreview(body.isEmpty() ? textOf(change.preview()) : body);
    notice.senderName = textOf(change.senderName());
    notice.groupName = textOf(change.groupName());
    // The same rule as the open-page check: the kind names the conversation.
    const QString kind = textOf(change.conversationKind());
    const QString code = textOf(change.senderCode()).trimmed();
    // A direct change with a blank sender code, or a group change without a positive id, sets no
    // target and so gets no thread below.
    if (kind == QLatin1String("direct") && !code.isEmpty())
        notice.directCode = code;
    else if (kind == QLatin1String("group") && change.groupId().value_or(0) > 0)
        notice.groupId = change.groupId();
    if (change.eventType() == QLatin1String("message.created")) {
        if (notice.directCode)
            notice.thread = QStringLiteral("direct:") + *notice.directCode;
        else if (notice.groupId)
            notice.thread = QStringLiteral("group:%1").arg(*notice.groupId);
    }
    return notice;
}

QString shortPreview(const QString &text, qsizetype limit)
{
    const QString line = text.simplified();
    if (line.size() <= limit)
        return line;
    if (limit < 2)
        return QString(limit == 1 ? QChar(0x2026) : QChar());
    qsizetype cut = limit - 1; // room for the ellipsis
    // With a limit of 120, cut starts at 119. If that unit is a low surrogate, its high half at
    // 118 would end the kept text alone, so cut moves to 118.
    if (line.at(cut).isLowSurrogate())
        --cut;
    return line.left(cut).trimmed() + QChar(0x2026);
}

} // namespace velkari
