/*
 * Turns loosely typed JSON values into record fields, giving a default where a value does not fit.
 * A field is first taken from its object by pick, then converted by the reader of its type. Where
 * a reader has no direct case for a kind it falls back on textFormOf, so a number can serve as a
 * string and a digit string as a number. Dates are read from what stringOf gives.
 */
#include "json_readers.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace velkari {

QJsonObject asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonValue pick(const QJsonObject &map, std::initializer_list<QLatin1StringView> keys)
{
    // Precedence follows the order of the keys given here, not the order inside the object.
    for (QLatin1StringView key : keys) {
        const auto it = map.constFind(key);
        if (it != map.constEnd())
            return it.value();
    }
    return QJsonValue(QJsonValue::Null);
}

namespace {
bool isIntegral(const QJsonValue &value)
{
    // Qt keeps integer literals as 64-bit integers; only real fractions are doubles.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QString doubleText(double d)
{
    if (!std::isfinite(d))
        return QString::number(d);
    // A value printed with neither point nor exponent gets ".0", so the double 3 becomes "3.0".
    QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QLatin1String(".0");
    return text;
}
} // namespace

QString textFormOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return isIntegral(value) ? QString::number(value.toInteger()) : doubleText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

qint64 intOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (isIntegral(value))
            return value.toInteger();
        // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. The bound sits just under
        // 2^63, about 9.22e18, because casting a double outside the qint64 range is undefined.
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return static_cast<qint64>(d);
    }
    if (value.isNull() || value.isUndefined())
        return 0;
    // Only whole decimal texts count: " +42 " gives 42, while "4.2" and "true" give 0.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = textFormOf(value).trimmed();
    if (!decimal.match(text).hasMatch())
        return 0;
    // Digits that overflow 64 bits leave ok false and give 0.
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    return ok ? parsed : 0;
}

std::optional<QString> stringOf(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    QString text = textFormOf(value);
    // An empty text counts as absent, just like null.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool boolOf(const QJsonValue &value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isNull() || value.isUndefined())
        return fallback;
    // Case is ignored but spaces are not: "TRUE" is true, while "1" and " true" give the fallback.
    const QString text = textFormOf(value).toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    return dateOfText(stringOf(value));
}

std::optional<QDateTime> dateOfText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text without a zone is already local and keeps its clock time; one with Z or an offset is
    // converted.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toLocalTime();
    return parsed;
}

QString normalizedEmail(const std::optional<QString> &value)
{
    return value ? normalizedEmail(*value) : QString();
}

QString isoUtc(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace velkari
