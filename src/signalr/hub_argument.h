#pragma once
// One argument of a received invocation. Texts, most of what a hub sends, are
// kept as the QString they were decoded into; every other value as JSON.
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <variant>

namespace velkari::signalr {

class HubArgument {
public:
    HubArgument() = default; // null
    explicit HubArgument(QString text);
    // A JSON string is kept as text, so equal arguments compare equal.
    explicit HubArgument(const QJsonValue &value);

    bool isText() const { return std::holds_alternative<QString>(m_value); }
    // The text of a text argument; empty for any other.
    QString text() const;
    QJsonValue toJson() const;

    friend bool operator==(const HubArgument &, const HubArgument &) = default;

private:
    std::variant<QJsonValue, QString> m_value = QJsonValue(QJsonValue::Null);
};

using HubArguments = QList<HubArgument>;

HubArguments hubArgumentsOf(const QJsonArray &values);
QJsonArray toJsonArray(const HubArguments &arguments);

} // namespace velkari::signalr
