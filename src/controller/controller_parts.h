#pragma once
// How a screen reaches the controller's parts without the controller: the
// session, the dashboard store, the call coordinator and the services. A
// screen takes this handle and includes the header of only the part it uses;
// the app's VelkariController is the one object behind it.
#include <QObject>

namespace velkari {

class CallCoordinator;
class DashboardStore;
class ScreenServices;
class SessionState;

class ControllerParts : public QObject {
    Q_OBJECT

public:
    SessionState *session() const { return m_session; }
    DashboardStore *dashboardStore() const { return m_dashboardStore; }
    CallCoordinator *calls() const { return m_calls; }
    ScreenServices *services() const { return m_services; }

protected:
    using QObject::QObject;

    SessionState *m_session = nullptr;
    DashboardStore *m_dashboardStore = nullptr;
    CallCoordinator *m_calls = nullptr;
    ScreenServices *m_services = nullptr;
};

} // namespace velkari
