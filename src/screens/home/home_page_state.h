#pragma once
// What the home pages' states share: the controller and prompts their view
// hands them, and snacks through the prompts.
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "prompts.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class HomePageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(velkari::ControllerParts *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(velkari::Prompts *prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)

public:
    ControllerParts *controller() const { return m_controller; }
    void setController(ControllerParts *controller);
    Prompts *prompts() const { return m_prompts; }
    void setPrompts(Prompts *prompts);

signals:
    void controllerChanged();
    void promptsChanged();

protected:
    using QObject::QObject;

    VelkariApi *api() const;
    void snack(const QString &message, bool isError);
    // A new controller was handed over (also none).
    virtual void controllerSet() {}

    QPointer<ControllerParts> m_controller;
    QPointer<Prompts> m_prompts;
};

} // namespace velkari
