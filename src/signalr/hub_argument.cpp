/*
 * Converts hub arguments between JSON and a variant that holds either a QString or a QJsonValue,
 * keeping their order and count both ways.
 */
#include "signalr/hub_argument.h"

namespace velkari::signalr {

HubArgument::HubArgument(QString text)
    : m_value(std::move(text))
{
}

HubArgument::HubArgument(const QJsonValue &value)
{
    if (value.isString())
        m_value = value.toString();
    else
        m_value = value;
}

QString HubArgument::text() const
{
    // An empty result may come from an empty text or from a non-text value; isText() tells them
    // apart.
    const QString *text = std::get_if<QString>(&m_value);
    return text ? *text : QString();
}

QJsonValue HubArgument::toJson() const
{
    if (const QString *text = std::get_if<QString>(&m_value))
        return *text;
    // Only the JSON alternative is left here, so std::get finds it.
    return std::get<QJsonValue>(m_value);
}

HubArguments hubArgumentsOf(const QJsonArray &values)
{
    HubArguments arguments;
    arguments.reserve(values.size());
    for (const QJsonValue &value : values)
        arguments.append(HubArgument(value));
    return arguments;
}

QJsonArray toJsonArray(const HubArguments &arguments)
{
    QJsonArray values;
    for (const HubArgument &argument : arguments)
        values.append(argument.toJson());
    return values;
}

} // namespace velkari::signalr
