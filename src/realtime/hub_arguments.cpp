#include "realtime/hub_arguments.h"

#include "models/json_readers.h"

namespace velkari::realtime {

std::optional<QJsonValue> argAt(const QJsonArray &arguments, qsizetype index)
{
    if (index < 0 || index >= arguments.size())
        return std::nullopt;
    return arguments.at(index);
}

std::optional<QString> stringArg(const QJsonArray &arguments, qsizetype index)
{
    const std::optional<QJsonValue> value = argAt(arguments, index);
    if (!value || value->isNull() || value->isUndefined())
        return std::nullopt;
    // textFormOf keeps "" (stringOf would turn it into none).
    return textFormOf(*value);
}

qint64 intArg(const QJsonArray &arguments, qsizetype index)
{
    const std::optional<QJsonValue> value = argAt(arguments, index);
    return value ? intOf(*value) : 0;
}

} // namespace velkari::realtime
