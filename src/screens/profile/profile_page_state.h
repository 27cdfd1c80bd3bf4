#pragma once
// The profile page: the signed-in user's nickname, photo, ring tone and
// password, and signing out. The shown user is the controller's.
#include "api/api_client.h"
#include "controller/controller_parts.h"
#include "operation.h"
#include "prompts.h"
#include "screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velkari {

class ProfilePageState : public velkari::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The field's text: filled from the user only when another user signs in,
    // so what the user typed survives every refresh.
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY nicknameChanged)
    // The user's photo as the avatar loads it (a relative URL resolved against
    // the server); empty without a photo.
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY photoUrlChanged)

public:
    explicit ProfilePageState(QObject *parent = nullptr);

    QString nickname() const { return m_nickname; }
    void setNickname(const QString &nickname);
    QUrl photoUrl() const { return m_photoUrl; }

    // The flows. None of them throws: failures end as error snacks.
    QCoro::Task<void> saveNicknameFlow();
    QCoro::Task<void> changePhotoFlow();
    QCoro::Task<void> changeRingtoneFlow();
    QCoro::Task<void> changePasswordFlow();
    QCoro::Task<void> logoutFlow();

    Q_INVOKABLE velkari::Operation *saveNickname() { return Operation::start(saveNicknameFlow()); }
    Q_INVOKABLE velkari::Operation *changePhoto() { return Operation::start(changePhotoFlow()); }
    Q_INVOKABLE velkari::Operation *changeRingtone() { return Operation::start(changeRingtoneFlow()); }
    Q_INVOKABLE velkari::Operation *changePassword() { return Operation::start(changePasswordFlow()); }
    Q_INVOKABLE velkari::Operation *logout() { return Operation::start(logoutFlow()); }

signals:
    void nicknameChanged();
    void photoUrlChanged();

private:
    void controllerSet(ControllerParts *previous) override;
    void followUser();
    QUrl photoUrlOf(const std::optional<AppUser> &user) const;

    QMetaObject::Connection m_userConnection;
    QString m_nickname;
    std::optional<qint64> m_filledForUserId;
    QUrl m_photoUrl;
};

} // namespace velkari
