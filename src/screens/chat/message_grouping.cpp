/*
 * Decides where date lines go between chat messages and which messages group together, judging
 * days in the system's local time zone. Both decisions compare a message with its predecessor
 * through localDay, and the date line is then worded by dayLabel. No state is kept: the caller
 * passes in today and the neighbouring message.
 */
#include "message_grouping.h"

#include <array>

namespace velkari::grouping {

namespace {
const std::array<const char *, 12> kMonths
    = {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};
const std::array<const char *, 7> kWeekdays
    = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};

// Needs a valid date: an invalid one has month 0, which would index before the table and make at()
// throw. Both callers check first.
QString dayAndMonth(QDate day)
{
    return QStringLiteral("%1 %2").arg(day.day()).arg(QString::fromUtf8(kMonths.at(day.month() - 1)));
}
} // namespace

QDate localDay(const QDateTime &instant)
{
    return instant.isValid() ? instant.toLocalTime().date() : QDate();
}

QString dayLabel(QDate day, QDate today)
{
    if (!day.isValid())
        return QString();
    if (day == today)
        return QStringLiteral("Bugün");
    if (day == today.addDays(-1))
        return QStringLiteral("Dün");
    if (day.year() == today.year())
        return dayAndMonth(day);
    return QStringLiteral("%1 %2").arg(dayAndMonth(day)).arg(day.year());
}

QString fullTimeText(const QDateTime &instant)
{
    if (!instant.isValid())
        return QString();
    const QDateTime local = instant.toLocalTime();
    const QDate day = local.date();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(dayAndMonth(day))
        .arg(day.year())
        .arg(QString::fromUtf8(kWeekdays.at(day.dayOfWeek() - 1)))
        .arg(local.toString(QStringLiteral("HH:mm")));
}

QString dateSeparator(const ChatMessage *previous, const ChatMessage &message, QDate today)
{
    const QDate day = localDay(message.sentAt());
    // Two invalid times also compare equal here, so neither case draws a line.
    if (previous && localDay(previous->sentAt()) == day)
        return QString();
    return dayLabel(day, today);
}

bool continuesGroup(const ChatMessage *previous, const ChatMessage &message, bool unreadLineAbove)
{
    if (!previous || unreadLineAbove || previous->senderId() != message.senderId())
        return false;
    const QDateTime before = previous->sentAt();
    const QDateTime now = message.sentAt();
    if (!before.isValid() || !now.isValid() || localDay(before) != localDay(now))
        return false;
    const qint64 gap = before.secsTo(now);
    // A gap of 300 seconds still continues the group and 301 starts a new one; a negative gap,
    // from messages out of time order, starts one too.
    return gap >= 0 && gap <= kGroupGapSeconds;
}

} // namespace velkari::grouping
