#pragma once
// The call page: the active call, or an idle session of the page's own
// (never started, "Hazırlanıyor") when there is none; ending from the page,
// guarded against a double press. Once the call it showed is over, however
// it ended, the page asks to close; under another page it is `ended`, and the
// way back passes it by.
#include "active_call_state.h"

#include <memory>

namespace velkari {

class CallSessionPageState : public velkari::ActiveCallState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

public:
    explicit CallSessionPageState(QObject *parent = nullptr);
    ~CallSessionPageState() override;

    bool finishing() const { return m_finishing; }
    bool ended() const { return m_ended; }

    // Ends the call (failures only logged), then asks the view to close the page.
    QCoro::Task<void> finishFlow();
    Q_INVOKABLE velkari::Operation *finish() { return Operation::start(finishFlow()); }

signals:
    void finishingChanged();
    void endedChanged();
    // Once, when the page's call is over.
    void closeRequested();

protected:
    VoiceCallSession *fallbackSession() const override { return m_fallback.get(); }
    void controllerSet() override;

private:
    struct DisposeLater {
        void operator()(VoiceCallSession *session) const;
    };
    void followShownCall();
    void requestClose();

    std::unique_ptr<VoiceCallSession, DisposeLater> m_fallback;
    bool m_finishing = false;
    bool m_ended = false;
    bool m_showedCall = false;
    QPointer<VoiceCallSession> m_shownCall;
};

} // namespace velkari
