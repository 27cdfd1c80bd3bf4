/*
 * Declares the object behind the sign-in form: editable fields as notifying properties, and one
 * coroutine for each action. QML starts an action through an invokable such as login(), which
 * hands the matching flow to Operation::start() and returns the Operation; C++ code can await the
 * flow itself. The object also takes part in QML's creation steps, so work that needs its initial
 * property values can wait for componentComplete().
 */
#pragma once
// The sign-in tab: e-mail, password and the "login" challenge; signing in
// through the controller, and the four account-recovery flows.
#include "controller/app_controller.h"
#include "operation.h"
#include "prompts.h"
#include "security_panel_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class LoginPanelState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(velkari::VelkariController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(velkari::Prompts *prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)
    Q_PROPERTY(velkari::SecurityPanelState *security READ security CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)

public:
    explicit LoginPanelState(QObject *parent = nullptr);

    VelkariController *controller() const { return m_controller; }
    void setController(VelkariController *controller);
    Prompts *prompts() const { return m_prompts; }
    void setPrompts(Prompts *prompts);
    SecurityPanelState *security() const { return m_security; }

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    Q_INVOKABLE void togglePasswordHidden() { setPasswordHidden(!m_passwordHidden); }

    // QML: the first challenge load starts once the panel is complete.
    void classBegin() override {}
    void componentComplete() override;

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
    // The setters have to emit these when a value changes, or QML bindings keep the old one.
    void controllerChanged();
    void promptsChanged();
    void emailChanged();
    void passwordChanged();
    void passwordHiddenChanged();

private:
    // A recovery request that the server guards with a challenge.
    struct GuardedRequest {
        // kind has no initializer, so it must be given when a request is created; the strings
        // start empty. Of the recovery flows, confirmEmailFlow() has no kind here.
        enum Kind { ForgotPassword, ResetPassword, ResendVerification } kind;
        QString email;
        QString token;
        QString password;
        QString confirmPassword;
    };

    VelkariApi *api() const;
    void snack(const QString &message, bool isError);
    void startFirstLoad();
    // Asks for the answer to `challenge`; nothing when cancelled.
    QCoro::Task<std::optional<ChallengeAnswer>> codeDialog(SecurityChallenge challenge);
    // Both arguments are taken by value: a coroutine keeps them in its frame, where they outlive a
    // suspension; a reference could dangle by then.
    QCoro::Task<void> authCodeAction(QString purpose, GuardedRequest request);

    // Neither the controller nor the prompts are owned here: a QPointer turns null when its object
    // is destroyed, so test it before use.
    QPointer<VelkariController> m_controller;
    QPointer<Prompts> m_prompts;
    // Not initialized here: the constructor has to set it. The property is CONSTANT, so QML does
    // not notice a later replacement.
    SecurityPanelState *m_security;
    QString m_email;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_complete = false;
    bool m_firstLoadStarted = false;
};

} // namespace velkari
