#pragma once
// How a message row sits among its neighbours: the date line above the first
// message of each local day ("Bugün", "Dün", "3 Ocak", "3 Ocak 2026"), and
// whether a message continues the group of the one before it (same sender,
// same day, at most five minutes later, nothing drawn between them), so the
// view shows the sender line once per group and spaces grouped bubbles closer.
#include "models/chat_message.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velkari::grouping {

// The longest pause inside one group.
inline constexpr qint64 kGroupGapSeconds = 5 * 60;

// The local day of an instant; invalid for an invalid instant.
QDate localDay(const QDateTime &instant);

// "Bugün", "Dün", "3 Ocak" within today's year, "3 Ocak 2026" before it.
QString dayLabel(QDate day, QDate today);

// The full local date and time: "3 Ocak 2026 Cumartesi 14:05".
QString fullTimeText(const QDateTime &instant);

// The date line above `message` ("" for none): the first message, or the first
// of another local day than `previous`.
QString dateSeparator(const ChatMessage *previous, const ChatMessage &message, QDate today);

// Whether `message` continues the group of `previous`: the same sender, the
// same local day, sent at most five minutes after it (and not before it), and
// no unread line between them.
bool continuesGroup(const ChatMessage *previous, const ChatMessage &message, bool unreadLineAbove);

} // namespace velkari::grouping
