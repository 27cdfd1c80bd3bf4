#pragma once
// What every challenge-guarded panel shares: the controller and prompts its
// view hands it, its security challenge, and the first challenge load once the
// view is complete. Panels derive from it and add their fields and flows.
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "prompts.h"
#include "security_panel_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class ChallengePanelState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(velkari::ControllerParts *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(velkari::Prompts *prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)
    Q_PROPERTY(velkari::SecurityPanelState *security READ security CONSTANT)

public:
    ControllerParts *controller() const { return m_controller; }
    void setController(ControllerParts *controller);
    Prompts *prompts() const { return m_prompts; }
    void setPrompts(Prompts *prompts);
    SecurityPanelState *security() const { return m_security; }

    // QML: the first challenge load starts once the panel is complete.
    void classBegin() override {}
    void componentComplete() override;

signals:
    void controllerChanged();
    void promptsChanged();

protected:
    ChallengePanelState(const QString &purpose, QObject *parent);

    VelkariApi *api() const;
    void snack(const QString &message, bool isError);

    QPointer<ControllerParts> m_controller;
    QPointer<Prompts> m_prompts;
    SecurityPanelState *m_security;

private:
    void startFirstLoad();

    bool m_complete = false;
    bool m_firstLoadStarted = false;
};

} // namespace velkari
