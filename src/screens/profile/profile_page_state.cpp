/*
 * Keeps the nickname field and photo URL in step with the session's user and runs the profile's
 * changes as coroutines. The flows share a pattern: guarded pointers are taken first, the input is
 * gathered, the request runs inside a try block, and a caught failure is reported after it if the
 * page still exists. Nickname and photo changes then refresh the session's user, whose userChanged
 * signal leads back to followUser.
 */
#include "profile_page_state.h"

#include "controller/screen_services.h"
#include "controller/session_state.h"

#include "models/failure_text.h"
#include "picture_loader.h"
#include "security_panel_state.h"

#include <stdexcept>

namespace velkari {

ProfilePageState::ProfilePageState(QObject *parent)
    : ScreenState(parent)
{
}

// Only the one stored connection is dropped here. followUser is then called directly, since the
// signal tells of later changes only; without a controller that call empties the photo URL.
void ProfilePageState::controllerSet(ControllerParts *)
{
    disconnect(m_userConnection);
    if (m_controller)
        m_userConnection
            = connect(m_controller->session(), &SessionState::userChanged, this, &ProfilePageState::followUser);
    followUser();
}

void ProfilePageState::setNickname(const QString &nickname)
{
    if (nickname == m_nickname)
        return;
    m_nickname = nickname;
    emit nicknameChanged();
}

// The photo follows every change of the user, the nickname only a change of id. If user 7 has
// typed "Adam" over "Ada", a refresh of user 7 keeps "Adam", while user 9 signing in replaces it.
void ProfilePageState::followUser()
{
    const std::optional<AppUser> user = m_controller ? m_controller->session()->user() : std::nullopt;
    const QUrl photo = photoUrlOf(user);
    if (photo != m_photoUrl) {
        m_photoUrl = photo;
        emit photoUrlChanged();
    }
    // The field is filled for a new user only; a refresh of the same user keeps what was typed.
    if (!user || m_filledForUserId == user->id())
        return;
    m_filledForUserId = user->id();
    setNickname(user->nickname().value_or(QString()));
}

// Gives an empty URL without a user or photo, which callers test with isEmpty(). Without an API to
// resolve it, a relative URL is returned as it stands.
QUrl ProfilePageState::photoUrlOf(const std::optional<AppUser> &user) const
{
    if (!user || !user->photoUrl())
        return {};
    const QUrl url(*user->photoUrl());
    // Relative photo URLs are resolved as downloads are, against the API's base.
    if (url.isRelative() && m_controller && m_controller->services()->api())
        return m_controller->services()->api()->resolveUrl(*user->photoUrl());
    return url;
}

// The text is read once before the request, so typing during the wait doesn't change what is sent.
// Only the copy is trimmed: with " Ada " in the field, "Ada" is sent and the field keeps its
// spaces.
QCoro::Task<void> ProfilePageState::saveNicknameFlow()
{
    QPointer<ProfilePageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    // An empty text is sent as it is: the server decides.
    const QString nickname = m_nickname.trimmed();
    std::exception_ptr failure;
    try {
        // Thrown inside the try block so that a missing controller is reported in the same way as
        // a failed request.
        if (!controller || !controller->services()->api())
            throw std::logic_error("nickname without a controller");
        co_await controller->services()->api()->updateNickname(nickname);
        if (!self || !controller)
            co_return;
        // Never throws: a failed refresh ends in the controller's error, the save still succeeded.
        co_await controller->session()->refreshMe();
        if (!self)
            co_return;
        snack(QStringLiteral("Nick name güncellendi."), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

// A cancelled pick ends the flow without a message. After the upload the order matters: evict the
// old picture, refresh the user, then evict the new URL if it is another one.
QCoro::Task<void> ProfilePageState::changePhotoFlow()
{
    QPointer<ProfilePageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    const auto picked = co_await prompts->pickUpload(Prompts::FileKind::Image);
    if (!self || !picked)
        co_return;
    std::exception_ptr failure;
    try {
        if (!controller || !controller->services()->api())
            throw std::logic_error("photo without a controller");
        const UploadFile file{QStringLiteral("file"), picked->fileName, picked->bytes};
        co_await controller->services()->api()->updateProfilePhoto(file);
        if (!self || !controller)
            co_return;
        // The server may keep the photo's URL: the cached picture must go, or the old one shows on.
        const QUrl before = photoUrlOf(controller->session()->user());
        // This comes before the refresh, so a reload that the refresh sets off doesn't find the
        // old picture in the cache.
        if (!before.isEmpty())
            PictureLoader::shared().evict(before.toString());
        co_await controller->session()->refreshMe();
        if (!self || !controller)
            co_return;
        const QUrl after = photoUrlOf(controller->session()->user());
        // With the same URL before and after, the eviction above was enough. If the photo moves
        // from a.jpg to b.jpg, any picture cached under b.jpg goes as well.
        if (!after.isEmpty() && after != before)
            PictureLoader::shared().evict(after.toString());
        snack(QStringLiteral("Profil fotoğrafı güncellendi."), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

// The pick is awaited outside the try block, and the controller is checked only after it, because
// it may go away while the picker is open.
QCoro::Task<void> ProfilePageState::changeRingtoneFlow()
{
    QPointer<ProfilePageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    const auto picked = co_await prompts->pickUpload(Prompts::FileKind::Audio);
    if (!self || !picked)
        co_return;
    std::exception_ptr failure;
    try {
        if (!controller || !controller->services()->api())
            throw std::logic_error("ring tone without a controller");
        const UploadFile file{QStringLiteral("file"), picked->fileName, picked->bytes};
        co_await controller->services()->api()->updateRingtone(file);
        if (!self)
            co_return;
        // The signed-in user is not refreshed: nothing shown here changes.
        snack(QStringLiteral("Zil sesi güncellendi."), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

QCoro::Task<void> ProfilePageState::changePasswordFlow()
{
    QPointer<ProfilePageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    QPointer<Prompts> prompts = m_prompts;
    if (!prompts)
        co_return;
    // The order of the fields is a contract with the changePassword call below, which takes the
    // entries by index: 0 is the current password, 1 the new one, 2 its repetition.
    const QList<FormField> fields{FormField{QStringLiteral("Mevcut şifre"), true},
                                  FormField{QStringLiteral("Yeni şifre"), true},
                                  FormField{QStringLiteral("Yeni şifre tekrar"), true}};
    const auto entries
        = co_await prompts->formDialog(QStringLiteral("Şifre değiştir"), QString(), fields, QStringLiteral("Kaydet"));
    if (!self || !entries)
        co_return;
    std::exception_ptr failure;
    try {
        if (!controller || !controller->services()->api())
            throw std::logic_error("password change without a controller");
        // Exactly as typed, not compared here: the server checks and says what is wrong.
        co_await controller->services()->api()->changePassword(entries->value(0), entries->value(1), entries->value(2));
        if (!self)
            co_return;
        snack(QStringLiteral("Şifre güncellendi."), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        reportFailure(failure);
}

// Success shows no message. The sign-out can destroy this page while it is awaited, so self is
// checked before the failure is reported.
QCoro::Task<void> ProfilePageState::logoutFlow()
{
    QPointer<ProfilePageState> self(this);
    QPointer<ControllerParts> controller = m_controller;
    std::exception_ptr failure;
    try {
        if (!controller)
            throw std::logic_error("sign-out without a controller");
        co_await controller->session()->logout();
    } catch (...) {
        failure = std::current_exception();
    }
    // After a sign-out the page is normally gone; a failure is shown if it is not.
    if (self && failure)
        reportFailure(failure);
}

} // namespace velkari
