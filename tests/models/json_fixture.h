#pragma once
// Parses a JSON text of any kind (scalars too) for table-driven tests.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

inline QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
}
