#pragma once
// The administration page: open reports and users (optionally filtered by a
// search text), and the actions on them. What the page offers on a user
// follows canModerateUser / canPromoteUser for the signed-in user.
#include "admin_report_list_model.h"
#include "admin_user_list_model.h"
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "operation.h"
#include "prompts.h"
#include "screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class AdminPageState : public velkari::ScreenState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Applied only by a load (arrow button, Enter, pulling down, after an action).
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A user action runs: every menu of the page is disabled.
    Q_PROPERTY(bool actionBusy READ actionBusy NOTIFY actionBusyChanged)
    Q_PROPERTY(velkari::AdminReportListModel *reports READ reports CONSTANT)
    Q_PROPERTY(velkari::AdminUserListModel *users READ users CONSTANT)

public:
    explicit AdminPageState(QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool loading() const { return m_loading; }
    bool actionBusy() const { return m_actionBusy; }
    AdminReportListModel *reports() const { return m_reports; }
    AdminUserListModel *users() const { return m_users; }

    // QML: the first load starts once the page is complete.
    void classBegin() override {}
    void componentComplete() override;

    // The flows. None of them throws: failures end as error snacks.
    // Only the latest load started changes the lists and ends `loading`.
    QCoro::Task<void> loadFlow();
    // action: "ban", "unban", "delete" or "promote", on the listed user with that id.
    QCoro::Task<void> adminActionFlow(QString action, qint64 userId);
    QCoro::Task<void> resolveFlow(qint64 reportId);

    Q_INVOKABLE velkari::Operation *load() { return Operation::start(loadFlow()); }
    Q_INVOKABLE velkari::Operation *adminAction(const QString &action, qint64 userId)
    {
        return Operation::start(adminActionFlow(action, userId));
    }
    Q_INVOKABLE velkari::Operation *resolve(qint64 reportId) { return Operation::start(resolveFlow(reportId)); }

signals:
    void searchTextChanged();
    void loadingChanged();
    void actionBusyChanged();

private:
    void controllerSet(ControllerParts *previous) override;
    void followUser();
    void startFirstLoad();
    void setLoading(bool loading);
    void setActionBusy(bool busy);

    QMetaObject::Connection m_userConnection;
    QString m_searchText;
    bool m_loading = true;
    bool m_actionBusy = false;
    quint64 m_loadSerial = 0; // the number of the latest load started
    bool m_complete = false;
    bool m_firstLoadStarted = false;
    AdminReportListModel *m_reports;
    AdminUserListModel *m_users;
};

} // namespace velkari
