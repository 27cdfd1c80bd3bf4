/*
 * Signs a second user in, starts that user's hub connection and records the direct signals it
 * receives, so a test can act as the other end of a call and check what reached it. Sessions made
 * here share that one connection through a plain pointer, so the peer must outlive them. The two
 * sides send different tones, and the free functions read a renderer's level and frequency to tell
 * who is heard. The macro at the end polls that check until the sound arrives.
 */
#pragma once
// The other side of a call with the controller: a user of the same
// development server with an API client and a hub connection of its own,
// whose voice sessions have a test tone of their own as microphone.
#include "controller_fixture.h"
#include "voice/voice_call_service.h"
#include "webrtc/audio_renderer.h"

#include <cmath>

namespace velkari::test {

inline constexpr double kControllerTone = 440;
inline constexpr double kPeerTone = 660;

struct CallPeer {
    Account account;
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<RealtimeService> realtime;
    QList<DirectCallSignal> direct; // every direct signal received

    CallPeer(ControllerFixture &fx, const Account &who)
        : account(who)
        , api(fx.otherClient(who))
        , realtime(std::make_unique<RealtimeService>(api.get()))
    {
        // Connected before start(), so a signal that arrives as soon as the hub is up is recorded
        // too.
        QObject::connect(realtime.get(), &RealtimeService::directSignals, realtime.get(),
                         [this](const DirectCallSignal &s) { direct.append(s); });
        run(realtime->start());
    }
    ~CallPeer() { runTask(realtime->stop(), std::chrono::seconds(10)); }

    std::unique_ptr<VoiceCallSession> session(double tone = kPeerTone) const
    {
        return std::make_unique<VoiceCallSession>(realtime.get(), webrtc::AudioConfig::testTone(tone));
    }
    AppUser asAppUser() const
    {
        // Needs an account from createUser(); one from demoAccount() has id 0 and no code.
        return AppUser::fromJson(
            QJsonObject{{"id", account.id}, {"velkariCode", account.code}, {"name", account.name}});
    }
    int countOf(const QString &type) const
    {
        // The list is not cleared between calls, so a test that makes several compares counts
        // before and after.
        return int(std::count_if(direct.cbegin(), direct.cend(), [&type](const auto &s) { return s.type() == type; }));
    }
    std::optional<DirectCallSignal> lastOfType(const QString &type) const
    {
        for (auto it = direct.crbegin(); it != direct.crend(); ++it)
            if (it->type() == type)
                return *it;
        return std::nullopt;
    }
};

// The 5% window keeps the tones apart: for 660 Hz it accepts 627 to 693, and 440 is 220 off.
inline bool hears(const VoiceCallSession *session, const QString &code, double hz)
{
    webrtc::AudioRenderer *renderer = session ? session->rendererFor(code) : nullptr;
    if (!renderer)
        return false;
    const webrtc::AudioLevel level = renderer->level();
    return level.rmsDb > -40.0 && std::abs(level.frequencyHz - hz) < hz * 0.05;
}

// A renderer for `code` that plays nothing audible.
inline bool silent(const VoiceCallSession *session, const QString &code)
{
    webrtc::AudioRenderer *renderer = session ? session->rendererFor(code) : nullptr;
    // A missing renderer is not silence here; callers that accept it test for it themselves.
    return renderer && renderer->level().rmsDb < -60.0;
}

inline QString heard(const VoiceCallSession *session, const QString &code)
{
    webrtc::AudioRenderer *renderer = session ? session->rendererFor(code) : nullptr;
    if (!renderer)
        return QStringLiteral("no renderer for %1").arg(code);
    const webrtc::AudioLevel level = renderer->level();
    return QStringLiteral("%1 dB at %2 Hz, status %3").arg(level.rmsDb).arg(level.frequencyHz).arg(session->status());
}

} // namespace velkari::test

// The arguments are evaluated again on each try, so an expression such as c.activeCall() may
// change while waiting.
#define CALL_HEARS(session, code, hz)                                                                                  \
    QTRY_VERIFY2_WITH_TIMEOUT(velkari::test::hears(session, code, hz),                                                 \
                              qPrintable(velkari::test::heard(session, code)), 20000)
