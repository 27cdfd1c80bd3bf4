/*
 * Read-only value records that carry the administration data to C++ and QML. fromJson fills them
 * and there are no setters, so newer data arrives as a new value. C++ callers read the typed lists
 * by reference, while the QML properties go through private getters that convert a list to
 * QVariantList.
 */
#pragma once
// What the administration page lists: users and open reports.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include "app_user.h"

namespace velkari {

class UserReport {
    // The property type is spelled velkari::AppUser in full because moc records type names as
    // text.
    Q_GADGET
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(velkari::AppUser reportedUser READ reportedUser CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)

public:
    UserReport() = default;
    static UserReport fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    AppUser reportedUser() const { return m_reportedUser; }
    QString reason() const { return m_reason; }

    friend bool operator==(const UserReport &, const UserReport &) = default;

private:
    qint64 m_id = 0;
    AppUser m_reportedUser;
    QString m_reason = QLatin1String("");
};

class AdminPanelData {
    Q_GADGET
    Q_PROPERTY(QVariantList users READ usersValue CONSTANT)
    Q_PROPERTY(QVariantList reports READ reportsValue CONSTANT)

public:
    AdminPanelData() = default;
    static AdminPanelData fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    const QList<AppUser> &users() const { return m_users; }
    const QList<UserReport> &reports() const { return m_reports; }

    friend bool operator==(const AdminPanelData &, const AdminPanelData &) = default;

private:
    // Private getters can serve as READ functions because moc's generated code belongs to the
    // class. Each property read converts the whole list.
    QVariantList usersValue() const;
    QVariantList reportsValue() const;

    QList<AppUser> m_users;
    QList<UserReport> m_reports;
};

} // namespace velkari

Q_DECLARE_METATYPE(velkari::UserReport)
Q_DECLARE_METATYPE(velkari::AdminPanelData)
