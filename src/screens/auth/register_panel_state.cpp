/*
 * Collects a new account's details and sends them once the local checks have passed. The text
 * setters go through setField(), which raises one shared signal, so a change to one field makes
 * QML bindings on all of them read again. registerFlow() takes the first error from
 * firstFailedCheck(), or else copies the input, sends the request and, on failure, loads a new
 * challenge.
 */
#include "register_panel_state.h"

#include "api/api_client.h"

#include "models/failure_text.h"
#include "models/ignore_future.h"

namespace velkari {

RegisterPanelState::RegisterPanelState(QObject *parent)
    : ChallengePanelState(QStringLiteral("register"), parent)
    , m_gender(defaultGender())
{
}

QString RegisterPanelState::defaultGender()
{
    return QStringLiteral("Belirtmek istemiyorum");
}

QStringList RegisterPanelState::genders() const
{
    return {defaultGender(), QStringLiteral("Kadın"), QStringLiteral("Erkek")};
}

void RegisterPanelState::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void RegisterPanelState::setGender(const QString &value)
{
    if (value.isEmpty())
        return;
    setField(m_gender, value);
}

void RegisterPanelState::setRegistering(bool registering)
{
    if (registering == m_registering)
        return;
    m_registering = registering;
    emit registeringChanged();
}

QCoro::Task<void> RegisterPanelState::pickPhotoFlow()
{
    QPointer<RegisterPanelState> self(this);
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    auto picked = co_await prompts->pickUpload(Prompts::FileKind::Image);
    // A cancelled pick keeps the photo chosen before.
    if (!self || !picked)
        co_return;
    m_photo = std::move(*picked);
    emit photoChanged();
}

std::optional<QString> RegisterPanelState::firstFailedCheck() const
{
    // toInt() leaves ageRead false for text that is not a whole number. " 13 " passes after
    // trimming, while "12", "121" and "13.5" are refused.
    bool ageRead = false;
    const int age = m_age.trimmed().toInt(&ageRead);
    // Passwords are compared and checked exactly as typed.
    if (m_name.trimmed().isEmpty() || m_email.trimmed().isEmpty() || m_password.isEmpty() || m_passwordRepeat.isEmpty())
        return QStringLiteral("Ad, e-posta ve şifre alanları gerekli.");
    if (!ageRead || age < 13 || age > 120)
        return QStringLiteral("Yaş 13 ile 120 arasında olmalı.");
    if (m_password != m_passwordRepeat)
        return QStringLiteral("Şifreler aynı değil.");
    if (const auto missing = m_security->missingAnswer())
        return missing;
    if (!m_photo)
        return QStringLiteral("Profil fotoğrafı gerekli.");
    return std::nullopt;
}

QCoro::Task<void> RegisterPanelState::registerFlow()
{
    QPointer<RegisterPanelState> self(this);
    // No wait lies between this test and setRegistering(true), so a double press cannot send two
    // requests.
    if (m_registering)
        co_return;
    if (const auto failed = firstFailedCheck()) {
        snack(*failed, true);
        co_return;
    }
    const QString nickname = m_nickname.trimmed();
    const ChallengeAnswer answer = m_security->answer();
    // firstFailedCheck() found no error, so m_photo holds a file. It is copied, so picking another
    // during the request does not alter what is sent.
    const UploadFile photo{QStringLiteral("file"), m_photo->fileName, m_photo->bytes};
    QPointer<VelkariApi> api = this->api();
    setRegistering(true);
    std::exception_ptr failure;
    try {
        if (!api)
            throw std::logic_error("registration without an API client");
        // The age goes as the text that passed the check, not as a reformatted number.
        const auto result = co_await api->registerAccount(
            m_name.trimmed(), nickname.isEmpty() ? std::nullopt : std::optional<QString>(nickname), m_age.trimmed(),
            m_gender, m_email.trimmed(), m_password, m_passwordRepeat, answer.securityCode, answer.botToken, photo);
        if (self)
            snack(result.message, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        reportFailure(failure);
        // registering stays true until this load ends, so no new attempt can start with the old
        // answer. The panel may go during this wait too, hence the second test of self.
        co_await m_security->load();
        if (!self)
            co_return;
    }
    setRegistering(false);
}

} // namespace velkari
