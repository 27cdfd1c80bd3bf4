#pragma once
// What every screen state with a controller shares: the controller's parts
// and the prompts its view hands it, the services, snacks, and the one way a
// flow reports its failure. A state derives from it and adds its fields and flows.
// Bases of QML types are named with their namespace (`public velkari::ScreenState`):
// Qt 6.4's type registrar finds a base only by its qualified name, and without it
// the tooling sees none of the base's properties.
#include "controller/controller_parts.h"
#include "prompts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <exception>

namespace velkari {

class ScreenServices;
class VelkariApi;

class ScreenState : public QObject {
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

    // Null while no controller is set.
    ScreenServices *services() const;
    VelkariApi *api() const;
    // Through the prompts, else one debug-log line.
    void snack(const QString &message, bool isError);
    // A failed flow: its screen text in an error snack.
    void reportFailure(std::exception_ptr failure);
    // Runs a flow's steps to their end; a failure is reported once, if the state still lives.
    QCoro::Task<void> guarded(QCoro::Task<void> steps);

    // A new controller was handed over (also none), after `controllerChanged`.
    virtual void controllerSet(ControllerParts *previous) { Q_UNUSED(previous) }
    virtual void promptsSet() {}

    QPointer<ControllerParts> m_controller;
    QPointer<Prompts> m_prompts;
};

} // namespace velkari
