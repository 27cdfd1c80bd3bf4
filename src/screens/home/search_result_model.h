#pragma once
// The users a search found, in the server's order, merged by user code so a
// repeated search keeps the rows (and the scroll position) it shares with the
// last one.
#include "keyed_list_model.h"
#include "models/app_user.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class SearchResultModel : public KeyedListModel<AppUser, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by SearchPageState")

public:
    // "person": the AppUser (a delegate that is a UserTile has a `user` property of its own).
    enum Role { UserRole = Qt::UserRole + 1, CodeRole, IsFriendRole, BusyRole };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

    // Marks the row of `code` while its friendship toggle runs.
    void setBusy(const QString &code, bool busy);

protected:
    QString keyOf(const AppUser &user) const override { return user.velkariCode(); }
    QList<int> changedRoles(const AppUser &before, const AppUser &after) const override;
    QVariant roleData(const AppUser &user, int role) const override;

private:
    QSet<QString> m_busy;
};

} // namespace velkari
