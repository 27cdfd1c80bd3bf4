#pragma once
// The call page: the active call, or an idle session of the page's own
// (never started, "Hazırlanıyor") when there is none; ending from the page,
// guarded against a double press.
#include "active_call_state.h"

#include <memory>

namespace velkari {

class CallSessionPageState : public velkari::ActiveCallState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)

public:
    explicit CallSessionPageState(QObject *parent = nullptr);
    ~CallSessionPageState() override;

    bool finishing() const { return m_finishing; }

    // Ends the call (failures only logged), then asks the view to close the page.
    QCoro::Task<void> finishFlow();
    Q_INVOKABLE velkari::Operation *finish() { return Operation::start(finishFlow()); }

signals:
    void finishingChanged();
    void closeRequested();

protected:
    VoiceCallSession *fallbackSession() const override { return m_fallback.get(); }
    void controllerSet() override;

private:
    struct DisposeLater {
        void operator()(VoiceCallSession *session) const;
    };
    std::unique_ptr<VoiceCallSession, DisposeLater> m_fallback;
    bool m_finishing = false;
};

} // namespace velkari
