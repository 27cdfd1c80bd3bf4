#pragma once
// The registration tab: a new account's details, its profile photo and the
// "register" challenge; every check before the request, then the request.
#include "challenge_panel_state.h"
#include "operation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class RegisterPanelState : public velkari::ChallengePanelState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY fieldsChanged)
    Q_PROPERTY(QString age READ age WRITE setAge NOTIFY fieldsChanged)
    Q_PROPERTY(QString gender READ gender WRITE setGender NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList genders READ genders CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordRepeat READ passwordRepeat WRITE setPasswordRepeat NOTIFY fieldsChanged)
    // The chosen photo's file name, "" while none is chosen.
    Q_PROPERTY(QString photoName READ photoName NOTIFY photoChanged)
    Q_PROPERTY(bool registering READ registering NOTIFY registeringChanged)

public:
    explicit RegisterPanelState(QObject *parent = nullptr);

    static QString defaultGender(); // "Belirtmek istemiyorum"

    QString name() const { return m_name; }
    void setName(const QString &value) { setField(m_name, value); }
    QString nickname() const { return m_nickname; }
    void setNickname(const QString &value) { setField(m_nickname, value); }
    QString age() const { return m_age; }
    void setAge(const QString &value) { setField(m_age, value); }
    QString gender() const { return m_gender; }
    // A choice without a value keeps the previous gender.
    void setGender(const QString &value);
    QStringList genders() const;
    QString email() const { return m_email; }
    void setEmail(const QString &value) { setField(m_email, value); }
    QString password() const { return m_password; }
    void setPassword(const QString &value) { setField(m_password, value); }
    QString passwordRepeat() const { return m_passwordRepeat; }
    void setPasswordRepeat(const QString &value) { setField(m_passwordRepeat, value); }
    QString photoName() const { return m_photo ? m_photo->fileName : QString(); }
    std::optional<PickedFile> photo() const { return m_photo; }
    bool registering() const { return m_registering; }

    // The flows. Neither throws: failures end as error snacks.
    QCoro::Task<void> pickPhotoFlow();
    QCoro::Task<void> registerFlow();

    Q_INVOKABLE velkari::Operation *pickPhoto() { return Operation::start(pickPhotoFlow()); }
    Q_INVOKABLE velkari::Operation *createAccount() { return Operation::start(registerFlow()); }

signals:
    void fieldsChanged();
    void photoChanged();
    void registeringChanged();

private:
    void setField(QString &field, const QString &value);
    void setRegistering(bool registering);
    // The first failing check's error text, in the order the form is checked.
    std::optional<QString> firstFailedCheck() const;

    QString m_name;
    QString m_nickname;
    QString m_age;
    QString m_gender;
    QString m_email;
    QString m_password;
    QString m_passwordRepeat;
    std::optional<PickedFile> m_photo;
    bool m_registering = false;
};

} // namespace velkari
