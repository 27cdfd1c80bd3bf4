#include "realtime/hub_arguments.h"

#include "models/json_readers.h"

namespace velkari::realtime {

std::optional<QJsonValue> argAt(const HubArguments &arguments, qsizetype index)
{
    if (index < 0 || index >= arguments.size())
        return std::nullopt;
    return arguments.at(index).toJson();
}

std::optional<QString> stringArg(const HubArguments &arguments, qsizetype index)
{
    // A text is handed on as it is, without a detour through JSON.
    if (index >= 0 && index < arguments.size() && arguments.at(index).isText())
        return arguments.at(index).text();
    const std::optional<QJsonValue> value = argAt(arguments, index);
    if (!value || value->isNull() || value->isUndefined())
        return std::nullopt;
    // textFormOf keeps "" (stringOf would turn it into none).
    return textFormOf(*value);
}

qint64 intArg(const HubArguments &arguments, qsizetype index)
{
    const std::optional<QJsonValue> value = argAt(arguments, index);
    return value ? intOf(*value) : 0;
}

} // namespace velkari::realtime
