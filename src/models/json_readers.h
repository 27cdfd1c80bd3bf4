#pragma once
// Lenient readers that turn any decoded JSON value into a record field.
// The server is not consistent about key case or value types, so none of these
// ever fails: a value of the wrong kind gives the reader's default.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

namespace velkari {

// The object itself, or an empty object for anything that is not one.
QJsonObject asMap(const QJsonValue &value);

// Every element of a list through `build`, in order; elements that are not
// objects still become records (of defaults). Anything but a list gives {}.
template <typename Build> auto asList(const QJsonValue &value, Build build) -> QList<decltype(build(QJsonValue()))>
{
    QList<decltype(build(QJsonValue()))> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array)
        out.append(build(element));
    return out;
}
// The same for a record's reader named directly (it has a tree overload too).
template <typename Record> QList<Record> asList(const QJsonValue &value, Record (*build)(const QJsonValue &))
{
    return asList<Record (*)(const QJsonValue &)>(value, build);
}

// The value under the first key the object contains; a present key wins even
// when its value is null. Null when none is contained.
QJsonValue pick(const QJsonObject &map, std::initializer_list<QLatin1StringView> keys);
inline QJsonValue pick(const QJsonObject &map, QLatin1StringView key)
{
    return pick(map, {key});
}
inline QJsonValue pick(const QJsonObject &map, QLatin1StringView a, QLatin1StringView b)
{
    return pick(map, {a, b});
}
inline QJsonValue pick(const QJsonObject &map, QLatin1StringView a, QLatin1StringView b, QLatin1StringView c)
{
    return pick(map, {a, b, c});
}

qint64 intOf(const QJsonValue &value);
std::optional<QString> stringOf(const QJsonValue &value);
bool boolOf(const QJsonValue &value, bool fallback = false);
// Local date-time; zoned texts are converted from their instant.
std::optional<QDateTime> dateOf(const QJsonValue &value);
std::optional<QDateTime> dateOfText(const std::optional<QString> &text);
QString normalizedEmail(const std::optional<QString> &value);
inline QString normalizedEmail(const QString &value)
{
    return value.trimmed().toLower();
}

// A value's text form as the readers see it: numbers in decimal, booleans as
// true/false, lists and objects as compact JSON.
QString textFormOf(const QJsonValue &value);

// ISO-8601 in UTC with milliseconds and a trailing Z (the stored and wire form).
QString isoUtc(const QDateTime &when);

} // namespace velkari
