#pragma once
// What every challenge-guarded panel shares: the controller and prompts its
// view hands it, its security challenge, and the first challenge load once the
// view is complete. Panels derive from it and add their fields and flows.
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "prompts.h"
#include "screen_state.h"
#include "security_panel_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class ChallengePanelState : public velkari::ScreenState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(velkari::SecurityPanelState *security READ security CONSTANT)

public:
    SecurityPanelState *security() const { return m_security; }

    // QML: the first challenge load starts once the panel is complete.
    void classBegin() override {}
    void componentComplete() override;

protected:
    ChallengePanelState(const QString &purpose, QObject *parent);
    void controllerSet(ControllerParts *previous) override;
    void promptsSet() override;

    SecurityPanelState *m_security;

private:
    void startFirstLoad();

    bool m_complete = false;
    bool m_firstLoadStarted = false;
};

} // namespace velkari
