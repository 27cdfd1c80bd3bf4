#pragma once
// The users of the administration page, keyed by id, with what the signed-in
// user (the actor) may do to each: the menus follow the actor.
#include "keyed_list_model.h"
#include "models/app_user.h"

#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class AdminUserListModel : public KeyedListModel<AppUser, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AdminPageState")

public:
    enum Role {
        UserRole = Qt::UserRole + 1, // the AppUser
        UserIdRole,
        ContactRole, // e-mail, else velkariCode
        RoleLabelRole, // "Üst yönetici", the raw role, or "Kullanıcı"
        IsBannedRole,
        CanModerateRole,
        CanPromoteRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;
    // Rights are recomputed for every row when the actor changes.
    void setActor(const std::optional<AppUser> &actor);

    static QString contactOf(const AppUser &user);
    static QString roleLabelOf(const AppUser &user);

protected:
    qint64 keyOf(const AppUser &user) const override { return user.id(); }
    QList<int> changedRoles(const AppUser &before, const AppUser &after) const override;
    QVariant roleData(const AppUser &user, int role) const override;

private:
    std::optional<AppUser> m_actor;
};

} // namespace velkari
