/*
 * Keeps the controller and prompts a screen uses, and gives derived states their services, snacks
 * and failure reports. A new controller is signalled before the derived state's hook runs, new
 * prompts after theirs. Steps run through the guard end in an error snack when they throw.
 */
#include "screen_state.h"

#include "controller/screen_services.h"
#include "models/failure_text.h"

namespace velkari {

void ScreenState::setController(ControllerParts *controller)
{
    if (controller == m_controller)
        return;
    ControllerParts *previous = m_controller;
    m_controller = controller;
    emit controllerChanged();
    controllerSet(previous);
}

void ScreenState::setPrompts(Prompts *prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    promptsSet();
    emit promptsChanged();
}

ScreenServices *ScreenState::services() const
{
    return m_controller ? m_controller->services() : nullptr;
}

VelkariApi *ScreenState::api() const
{
    return m_controller ? m_controller->services()->api() : nullptr;
}

void ScreenState::snack(const QString &message, bool isError)
{
    showSnackOrLog(m_prompts, message, isError);
}

void ScreenState::reportFailure(std::exception_ptr failure)
{
    snack(screenFailureMessage(failure), true);
}

QCoro::Task<void> ScreenState::guarded(QCoro::Task<void> steps)
{
    // The state can be deleted during the wait; this pointer then turns null and the caught
    // failure is dropped.
    QPointer<ScreenState> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        self->reportFailure(failure);
}

} // namespace velkari
