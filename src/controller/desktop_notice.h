#pragma once
// What a system notification shows for one hub change, and the conversation
// a click on it opens. Built before the sink sees it; the texts come from
// other users and are shown as plain text.
#include <QMetaType>
#include <QString>
#include <optional>

#include "realtime/realtime_records.h"

namespace velkari {

struct DesktopNotice {
    quint64 id = 0; // given by NotificationService when it is shown
    QString title;
    QString body; // one line, at most kPreviewLength characters; may be empty
    // The conversation a click opens: a direct chat by the partner's code or a
    // group chat by its id; neither for changes outside a conversation.
    std::optional<QString> directCode;
    std::optional<qint64> groupId;
    QString senderName; // shown by the chat page until its thread arrives
    QString groupName;
    std::optional<qint64> userId; // the account it was shown to; a click opens nothing for another
    // A new message's conversation ("direct:<code>", "group:<id>"): the desktop
    // keeps one notification per conversation and replaces it as more arrive.
    // Empty for everything else (calls, invitations), which notifies on its own.
    QString thread;

    static constexpr qsizetype kPreviewLength = 120;

    // `title` is the dispatch's choice (title, sender, group or "Velkari").
    static DesktopNotice fromChange(const RealtimeMessageChange &change, const QString &title);

    friend bool operator==(const DesktopNotice &, const DesktopNotice &) = default;
};

// `text` on one line (every run of white space, line breaks included, becomes
// one space), cut to at most `limit` characters ending in "…" when longer.
// A cut never splits a character made of two UTF-16 units.
QString shortPreview(const QString &text, qsizetype limit = DesktopNotice::kPreviewLength);

} // namespace velkari

Q_DECLARE_METATYPE(velkari::DesktopNotice)
