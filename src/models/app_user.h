/*
 * Value record for one user, used by C++ code and by QML alike. It has no setters: fromJson fills
 * it and withUnread returns an altered copy, so a holder's value changes only when it assigns a
 * new one. Optional data is a std::optional for C++ callers and a QVariant for QML, converted by
 * the private getters whose names end in Value. The label and the rights are computed when asked
 * for.
 */
#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace velkari {

// Only references to JsonNode appear here, so a declaration is enough; code that passes one needs
// the full definition from json_tree.h.
class JsonNode;

// A user: the signed-in user, a contact, a friend, a group member, a search hit
// or an administered account.
class AppUser {
    // Q_GADGET gives QML access to the properties without making this a QObject, so the value
    // stays copyable. A gadget has no signals, which is why the properties are CONSTANT.
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString velkariCode READ velkariCode CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant nickname READ nicknameValue CONSTANT)
    Q_PROPERTY(QVariant displayName READ displayNameValue CONSTANT)
    Q_PROPERTY(QVariant gender READ genderValue CONSTANT)
    Q_PROPERTY(QVariant age READ ageValue CONSTANT)
    Q_PROPERTY(QVariant email READ emailValue CONSTANT)
    Q_PROPERTY(QVariant role READ roleValue CONSTANT)
    Q_PROPERTY(bool isBanned READ isBanned CONSTANT)
    Q_PROPERTY(QVariant photoUrl READ photoUrlValue CONSTANT)
    Q_PROPERTY(qint64 unread READ unread CONSTANT)
    Q_PROPERTY(bool isFriend READ isFriend CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool isPermanentSuperAdmin READ isPermanentSuperAdmin CONSTANT)
    Q_PROPERTY(bool isSuperAdmin READ isSuperAdmin CONSTANT)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin CONSTANT)

public:
    AppUser() = default;
    static AppUser fromJson(const QJsonValue &value);
    static AppUser fromJson(const JsonNode &value);
    // For persistence: optional fields appear only when present.
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    QString velkariCode() const { return m_velkariCode; }
    QString name() const { return m_name; }
    std::optional<QString> nickname() const { return m_nickname; }
    std::optional<QString> displayName() const { return m_displayName; }
    std::optional<QString> gender() const { return m_gender; }
    std::optional<qint64> age() const { return m_age; }
    std::optional<QString> email() const { return m_email; }
    std::optional<QString> role() const { return m_role; }
    bool isBanned() const { return m_isBanned; }
    std::optional<QString> photoUrl() const { return m_photoUrl; }
    qint64 unread() const { return m_unread; }
    bool isFriend() const { return m_isFriend; }
    // The same user with another unread count: lists tell a changed badge from a changed row.
    AppUser withUnread(qint64 unread) const
    {
        AppUser copy = *this;
        copy.m_unread = unread;
        return copy;
    }

    // What screens show for the user: displayName, else nickname, else name.
    QString label() const;
    bool isPermanentSuperAdmin() const;
    bool isSuperAdmin() const;
    bool canUseAdmin() const;

    // Compares every field, the unread count included. If a shown user has 2 unread and the new
    // one 5 with all else equal, the two differ, yet shown.withUnread(5) equals the new one: only
    // the badge changed. A field added to the class joins the comparison by itself.
    friend bool operator==(const AppUser &, const AppUser &) = default;

private:
    // Only declared here; the definition is in the .cpp file, so the instantiations have to be
    // made there, by the two fromJson overloads.
    template <typename Value> static AppUser read(const Value &value);
    QVariant nicknameValue() const;
    QVariant displayNameValue() const;
    QVariant genderValue() const;
    QVariant ageValue() const;
    QVariant emailValue() const;
    QVariant roleValue() const;
    QVariant photoUrlValue() const;

    qint64 m_id = 0;
    QString m_velkariCode = QLatin1String("");
    QString m_name = QLatin1String("");
    std::optional<QString> m_nickname;
    std::optional<QString> m_displayName;
    std::optional<QString> m_gender;
    std::optional<qint64> m_age;
    std::optional<QString> m_email;
    std::optional<QString> m_role;
    bool m_isBanned = false;
    std::optional<QString> m_photoUrl;
    qint64 m_unread = 0;
    bool m_isFriend = false;
};

} // namespace velkari

// The macro specialises a Qt template, so it has to stand outside the namespace and name the type
// in full.
Q_DECLARE_METATYPE(velkari::AppUser)
