/*
 * Holds the security challenge for one purpose and the two fields that answer it, the code and the
 * bot token. load() asks the API for a challenge, stores it and empties the code; refresh() runs
 * the same coroutine as an Operation. Whether the stored challenge needs a bot token decides what
 * missingAnswer() demands and what answer() hands out. answer() does not check for gaps, so
 * missingAnswer() has to be asked first.
 */
#include "security_panel_state.h"

#include "api/api_client.h"
#include "models/failure_text.h"
#include "models/debug_log.h"

#include <stdexcept>

namespace velkari {

SecurityPanelState::SecurityPanelState(QString purpose, QObject *parent)
    : QObject(parent)
    , m_purpose(std::move(purpose))
{
}

void SecurityPanelState::setApi(VelkariApi *api)
{
    m_api = api;
}

void SecurityPanelState::setPrompts(Prompts *prompts)
{
    m_prompts = prompts;
}

QString SecurityPanelState::codeText() const
{
    const auto code = m_challenge ? m_challenge->code() : std::nullopt;
    return code ? *code : QStringLiteral("-");
}

QString SecurityPanelState::siteKeyText() const
{
    const auto key = m_challenge ? m_challenge->siteKey() : std::nullopt;
    return key ? *key : QStringLiteral("-");
}

void SecurityPanelState::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}

void SecurityPanelState::setBotToken(const QString &token)
{
    if (token == m_botToken)
        return;
    m_botToken = token;
    emit botTokenChanged();
}

std::optional<QString> SecurityPanelState::missingAnswer() const
{
    if (needsBotToken()) {
        if (m_botToken.trimmed().isEmpty())
            return QStringLiteral("Turnstile token gerekli.");
    } else if (m_code.trimmed().isEmpty()) {
        return QStringLiteral("Güvenlik kodu gerekli.");
    }
    return std::nullopt;
}

ChallengeAnswer SecurityPanelState::answer() const
{
    const QString token = m_botToken.trimmed();
    // A needed bot token empties the code, while a filled token goes along even when a code is
    // asked for: code " 42 " with an empty token gives "42" and no token.
    return ChallengeAnswer{needsBotToken() ? QString() : m_code.trimmed(),
                           token.isEmpty() ? std::nullopt : std::optional<QString>(token)};
}

QCoro::Task<void> SecurityPanelState::load()
{
    QPointer<SecurityPanelState> self(this);
    QPointer<VelkariApi> api = m_api;
    // Counted because loads may overlap: when one of two ends, 2 drops to 1 and loading() stays
    // true.
    ++m_loadsRunning;
    emit changed();
    std::exception_ptr failure;
    std::optional<SecurityChallenge> loaded;
    try {
        if (!api)
            throw std::logic_error("security code load without an API client");
        const auto result = co_await api->securityCode(m_purpose);
        // A result without data still counts as a challenge: a default one is stored and
        // hasChallenge() turns true.
        loaded = result.data.value_or(SecurityChallenge());
    } catch (...) {
        failure = std::current_exception();
    }
    // The state may have been destroyed during the request, so no member is touched before this
    // check.
    if (!self)
        co_return;
    if (failure) {
        snack(screenFailureMessage(failure), true);
    } else {
        // Loads may overlap (refresh during a sign-in): the one that arrives last is held.
        m_challenge = loaded;
        setCode(QString());
    }
    --m_loadsRunning;
    emit changed();
}

Operation *SecurityPanelState::refresh()
{
    return Operation::start(load());
}

void SecurityPanelState::snack(const QString &message, bool isError)
{
    showSnackOrLog(m_prompts, message, isError);
}

} // namespace velkari
