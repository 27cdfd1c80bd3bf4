#pragma once
// The sign-in tab: e-mail, password and the "login" challenge; signing in
// through the controller, and the four account-recovery flows.
#include "challenge_panel_state.h"
#include "operation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class LoginPanelState : public velkari::ChallengePanelState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)

public:
    explicit LoginPanelState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    Q_INVOKABLE void togglePasswordHidden() { setPasswordHidden(!m_passwordHidden); }

    // The flows. None of them throws: failures end as error snacks.
    QCoro::Task<void> loginFlow();
    QCoro::Task<void> forgotPasswordFlow();
    QCoro::Task<void> resetPasswordFlow();
    QCoro::Task<void> confirmEmailFlow();
    QCoro::Task<void> resendVerificationFlow();

    Q_INVOKABLE velkari::Operation *login() { return Operation::start(loginFlow()); }
    Q_INVOKABLE velkari::Operation *forgotPassword() { return Operation::start(forgotPasswordFlow()); }
    Q_INVOKABLE velkari::Operation *resetPassword() { return Operation::start(resetPasswordFlow()); }
    Q_INVOKABLE velkari::Operation *confirmEmail() { return Operation::start(confirmEmailFlow()); }
    Q_INVOKABLE velkari::Operation *resendVerification() { return Operation::start(resendVerificationFlow()); }

signals:
    void emailChanged();
    void passwordChanged();
    void passwordHiddenChanged();

private:
    // A recovery request that the server guards with a challenge.
    struct GuardedRequest {
        enum Kind { ForgotPassword, ResetPassword, ResendVerification } kind;
        QString email;
        QString token;
        QString password;
        QString confirmPassword;
    };

    // Asks for the answer to `challenge`; nothing when cancelled.
    QCoro::Task<std::optional<ChallengeAnswer>> codeDialog(SecurityChallenge challenge);
    QCoro::Task<void> authCodeAction(QString purpose, GuardedRequest request);

    QString m_email;
    QString m_password;
    bool m_passwordHidden = true;
};

} // namespace velkari
