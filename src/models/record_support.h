/*
 * Bridges the records' C++ fields and their two outward forms, QVariant for QML properties and
 * QJsonValue for toJson(). The readers textOr and optionalIntOf go the other way and are
 * templates, so one definition serves both JSON sources the records can be read from.
 */
#pragma once
// Small helpers shared by the record types.
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "json_readers.h"
#include "json_tree.h"

namespace velkari::detail {

// QML sees an absent optional field as undefined/null, a present one as its value.
template <typename T> QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

template <typename T> QVariantList variantListOf(const QList<T> &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const T &item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

template <typename T> QJsonArray jsonArrayOf(const QList<T> &items)
{
    QJsonArray out;
    for (const T &item : items)
        out.append(item.toJson());
    return out;
}

// Over a QJsonValue or a tree node.
template <typename Value> QString textOr(const Value &value, const QString &fallback = QString(QLatin1String("")))
{
    return stringOf(value).value_or(fallback);
}

// Keeps none apart from zero: null or undefined gives none, while a present value that is not a
// whole number goes through intOf and comes out as 0.
template <typename Value> std::optional<qint64> optionalIntOf(const Value &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return intOf(value);
}

// Leaves the key out when there is no value, whereas the jsonOf overloads below write an explicit
// null and so keep the key set fixed.
inline void putIf(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

inline QJsonValue jsonOf(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue jsonOf(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue jsonOf(const std::optional<QDateTime> &value)
{
    return value ? QJsonValue(isoUtc(*value)) : QJsonValue(QJsonValue::Null);
}

} // namespace velkari::detail
