/*
 * Signs the user in with e-mail, password and the answer to the panel's challenge, and runs the
 * account-recovery flows. Three of those collect their input in a dialog, pack it into a
 * GuardedRequest and hand it to authCodeAction(), which fetches a separate challenge, has
 * codeDialog() ask for the answer and sends the request. Confirming an e-mail address goes to the
 * API without a challenge. The panel can be destroyed during a wait, so the flows test a QPointer
 * to it before they touch it again.
 */
#include "login_panel_state.h"

#include "controller/session_state.h"
#include "models/failure_text.h"
#include "models/ignore_future.h"

namespace velkari {

LoginPanelState::LoginPanelState(QObject *parent)
    : ChallengePanelState(QStringLiteral("login"), parent)
{
}

void LoginPanelState::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void LoginPanelState::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}

void LoginPanelState::setPasswordHidden(bool hidden)
{
    if (hidden == m_passwordHidden)
        return;
    m_passwordHidden = hidden;
    emit passwordHiddenChanged();
}

QCoro::Task<void> LoginPanelState::loginFlow()
{
    QPointer<LoginPanelState> self(this);
    const QString email = m_email.trimmed();
    // The password is taken exactly as typed: spaces may belong to it.
    const QString password = m_password;
    if (email.isEmpty() || password.isEmpty()) {
        snack(QStringLiteral("E-posta ve şifre gerekli."), true);
        co_return;
    }
    if (const auto missing = m_security->missingAnswer()) {
        snack(*missing, true);
        co_return;
    }
    // E-mail, password and answer are all copied before the wait, so typing during the request
    // does not change what is sent.
    const ChallengeAnswer answer = m_security->answer();
    QPointer<ControllerParts> controller = m_controller;
    std::exception_ptr failure;
    try {
        if (!controller)
            throw std::logic_error("sign-in without a controller");
        co_await controller->session()->login(email, password, answer.securityCode, answer.botToken);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a successful sign-in nothing is left to do here. The challenge reload has to sit
    // outside the try block's handler, since co_await is not allowed inside a catch.
    if (!self || !failure)
        co_return;
    // The controller keeps the text in its `error` as well; the next attempt needs a new challenge.
    reportFailure(failure);
    co_await m_security->load();
}

// The challenge is taken by value, so the suspended coroutine keeps its own copy while the dialog
// is open.
QCoro::Task<std::optional<ChallengeAnswer>> LoginPanelState::codeDialog(SecurityChallenge challenge)
{
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return std::nullopt;
    const bool bot = challenge.needsBotToken();
    // For a code challenge the highlight holds the code to type: "4821" gives "Kod: 4821", and a
    // missing code gives "Kod: -". A bot challenge has nothing to show and asks for a token
    // instead.
    const QString highlight
        = bot ? QString() : QStringLiteral("Kod: ") + challenge.code().value_or(QStringLiteral("-"));
    const QList<FormField> fields{
        FormField{bot ? QStringLiteral("Turnstile token") : QStringLiteral("Güvenlik kodu"), false}};
    const auto entries = co_await prompts->formDialog(QStringLiteral("Güvenlik doğrulaması"), highlight, fields,
                                                      QStringLiteral("Devam"));
    if (!entries)
        co_return std::nullopt;
    const QString entry = entries->value(0).trimmed();
    // An empty token counts as none, while an empty code is passed on as it is. The answer carries
    // one of the two, depending on the kind of challenge.
    if (bot)
        co_return ChallengeAnswer{QString(), entry.isEmpty() ? std::nullopt : std::optional<QString>(entry)};
    co_return ChallengeAnswer{entry, std::nullopt};
}

// Runs one guarded request from challenge to result message. purpose and request.kind are not
// checked against each other, so callers must pass a matching pair. Cancelling the code dialog
// ends it without a message.
QCoro::Task<void> LoginPanelState::authCodeAction(QString purpose, GuardedRequest request)
{
    QPointer<LoginPanelState> self(this);
    QPointer<VelkariApi> api = this->api();
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::logic_error("recovery without an API client");
        const auto fetched = co_await api->securityCode(purpose);
        if (!self || !api)
            co_return;
        // A reply without data becomes a default challenge, and the dialog still opens.
        const SecurityChallenge challenge = fetched.data.value_or(SecurityChallenge());
        const auto answer = co_await codeDialog(challenge);
        if (!self || !api || !answer)
            co_return;
        // The three calls share one result type, so the server's message is shown in a single
        // place after the switch.
        ApiResult<void> result;
        switch (request.kind) {
        case GuardedRequest::ForgotPassword:
            result = co_await api->forgotPassword(request.email, answer->securityCode, answer->botToken);
            break;
        case GuardedRequest::ResetPassword:
            result = co_await api->resetPassword(request.token, request.password, request.confirmPassword,
                                                 answer->securityCode, answer->botToken);
            break;
        case GuardedRequest::ResendVerification:
            result = co_await api->resendVerification(request.email, answer->securityCode, answer->botToken);
            break;
        }
        if (!self)
            co_return;
        snack(result.message, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

QCoro::Task<void> LoginPanelState::forgotPasswordFlow()
{
    QPointer<LoginPanelState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    const auto email = co_await prompts->textDialog(QStringLiteral("E-posta"), QStringLiteral("Şifre yenileme"));
    if (!self || !email)
        co_return;
    // Filled by position: kind, email, token, password, confirmPassword. Fields this kind does not
    // use stay empty.
    GuardedRequest request{GuardedRequest::ForgotPassword, email->trimmed(), {}, {}, {}};
    co_await authCodeAction(QStringLiteral("forgot-password"), request);
}

QCoro::Task<void> LoginPanelState::resetPasswordFlow()
{
    QPointer<LoginPanelState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    // The order is relied on below: entry 0 is the token, 1 the new password, 2 its repeat.
    const QList<FormField> fields{FormField{QStringLiteral("E-postadaki token"), false},
                                  FormField{QStringLiteral("Yeni şifre"), true},
                                  FormField{QStringLiteral("Yeni şifre tekrar"), true}};
    const auto entries
        = co_await prompts->formDialog(QStringLiteral("Şifre yenile"), QString(), fields, QStringLiteral("Yenile"));
    if (!self || !entries)
        co_return;
    // The passwords go as typed; the server compares them.
    GuardedRequest request{
        GuardedRequest::ResetPassword, {}, entries->value(0).trimmed(), entries->value(1), entries->value(2)};
    co_await authCodeAction(QStringLiteral("reset-password"), request);
}

QCoro::Task<void> LoginPanelState::confirmEmailFlow()
{
    QPointer<LoginPanelState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    const auto token
        = co_await prompts->textDialog(QStringLiteral("Doğrulama tokenı"), QStringLiteral("E-posta doğrula"));
    if (!self || !token)
        co_return;
    // Fetched only after the dialog has closed, so a client replaced in the meantime is not used.
    QPointer<VelkariApi> api = this->api();
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::logic_error("confirmation without an API client");
        const auto result = co_await api->confirmEmail(token->trimmed());
        if (!self)
            co_return;
        snack(result.message, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

QCoro::Task<void> LoginPanelState::resendVerificationFlow()
{
    QPointer<LoginPanelState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    const auto email = co_await prompts->textDialog(QStringLiteral("E-posta"), QStringLiteral("Doğrulama e-postası"));
    if (!self || !email)
        co_return;
    GuardedRequest request{GuardedRequest::ResendVerification, email->trimmed(), {}, {}, {}};
    // The challenge is requested only now, with the address known, so a cancelled address dialog
    // costs no request.
    co_await authCodeAction(QStringLiteral("resend-verification"), request);
}

} // namespace velkari
