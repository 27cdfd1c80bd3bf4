/*
 * Two value types that are filled by fromJson() and have no setters, which is what lets their QML
 * properties be CONSTANT. C++ callers get std::optional from the public getters, while QML goes
 * through the private ones that turn none into an invalid QVariant.
 */
#pragma once
// A security challenge for a guarded form, and the hub address the API hands out.
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace velkari {

class SecurityChallenge {
    Q_GADGET
    Q_PROPERTY(QVariant code READ codeValue CONSTANT)
    Q_PROPERTY(QVariant provider READ providerValue CONSTANT)
    Q_PROPERTY(QVariant siteKey READ siteKeyValue CONSTANT)
    Q_PROPERTY(bool needsBotToken READ needsBotToken CONSTANT)

public:
    SecurityChallenge() = default;
    static SecurityChallenge fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    std::optional<QString> code() const { return m_code; }
    std::optional<QString> provider() const { return m_provider; }
    std::optional<QString> siteKey() const { return m_siteKey; }
    // A bot check is asked for instead of a code to type back.
    bool needsBotToken() const;

    friend bool operator==(const SecurityChallenge &, const SecurityChallenge &) = default;

private:
    // These can stay private because the property code moc generates is itself a member of the
    // class.
    QVariant codeValue() const;
    QVariant providerValue() const;
    QVariant siteKeyValue() const;

    std::optional<QString> m_code;
    std::optional<QString> m_provider;
    std::optional<QString> m_siteKey;
};

class RealtimeConfig {
    Q_GADGET
    Q_PROPERTY(QString hubUrl READ hubUrl CONSTANT)

public:
    RealtimeConfig() = default;
    static RealtimeConfig fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    QString hubUrl() const { return m_hubUrl; }

    friend bool operator==(const RealtimeConfig &, const RealtimeConfig &) = default;

private:
    QString m_hubUrl = QLatin1String("");
};

} // namespace velkari

// Must stand at global scope and after the full class definitions, because the macro specialises a
// Qt template for a complete type.
Q_DECLARE_METATYPE(velkari::SecurityChallenge)
Q_DECLARE_METATYPE(velkari::RealtimeConfig)
