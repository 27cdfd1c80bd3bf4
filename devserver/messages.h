/*
 * Holds the server's answer texts as shared constants, so code elsewhere names a message instead
 * of repeating its wording. The hub methods, for example, throw them inside a HubError. Being
 * inline, each text is one object for the whole program rather than a copy in each source file
 * that includes it. Some texts hold a %1 that must be filled with arg() before sending. Limits
 * written into a sentence are plain text, so they have to be changed together with the check they
 * describe.
 */
#pragma once
// Every user-facing text the server answers with, in one place (Turkish).
#include <QString>

namespace velkari::devserver::msg {

// Request shape (400, 404, 405, 413, 500)
inline const QString kBadJson = QStringLiteral("İstek gövdesi geçerli bir JSON nesnesi değil.");
// The quotes are part of the text, so pass the bare field name: arg("age") gives "age" in quotes
// followed by "alanı geçersiz."
inline const QString kBadField = QStringLiteral("\"%1\" alanı geçersiz.");
inline const QString kBadMultipart = QStringLiteral("Form verisi okunamadı.");
// %1 is the limit in whole megabytes, so 10 gives "En fazla 10 MB yüklenebilir." The number is not
// fixed here because the upload limit is a command-line option.
inline const QString kTooLarge = QStringLiteral("Dosya çok büyük. En fazla %1 MB yüklenebilir.");
// Speaks of the request as a whole and names no limit, unlike the file text above.
inline const QString kBodyTooLarge = QStringLiteral("İstek çok büyük.");
inline const QString kNoRoute = QStringLiteral("İstenen adres bulunamadı.");
inline const QString kBadMethod = QStringLiteral("Bu adres bu istek yöntemini desteklemiyor.");
inline const QString kServerError = QStringLiteral("Sunucuda beklenmeyen bir hata oluştu.");
inline const QString kBadPaging = QStringLiteral("Sayfalama değerleri geçersiz.");

// Session (401, 403)
inline const QString kAuthRequired = QStringLiteral("Oturum gerekli. Lütfen giriş yap.");
// Says that a session existed and ran out, while kAuthRequired says that a login is needed.
inline const QString kAuthExpired = QStringLiteral("Oturumun süresi doldu. Lütfen tekrar giriş yap.");
inline const QString kBanned = QStringLiteral("Hesabın askıya alındı.");
// Needs a reason for %1; without one the sentence would stop after "Neden:", which is what kBanned
// is for.
inline const QString kBannedReason = QStringLiteral("Hesabın askıya alındı. Neden: %1");
// Names e-mail and password together, so the answer does not tell which of the two was wrong.
inline const QString kWrongLogin = QStringLiteral("E-posta veya şifre hatalı.");
inline const QString kNotConfirmed = QStringLiteral("E-posta adresin henüz doğrulanmadı. Gelen kutunu kontrol et.");
// Tells the user to log in again, since a session that cannot be renewed has no other way on.
inline const QString kRefreshInvalid = QStringLiteral("Oturum yenilenemedi. Lütfen tekrar giriş yap.");

// Security challenge (400)
inline const QString kBadPurpose = QStringLiteral("Geçersiz güvenlik kodu amacı.");
inline const QString kCodeRequired = QStringLiteral("Güvenlik kodu gerekli.");
// Covers a wrong and an expired code in one text and asks for a new code, so it fits only where
// the old one is no use any more.
inline const QString kCodeWrong = QStringLiteral("Güvenlik kodu hatalı veya süresi dolmuş. Yeni kod al.");
// This text and kBotWrong differ as missing and failed do: the first asks for a token, the second
// says that the check did not succeed.
inline const QString kBotRequired = QStringLiteral("Turnstile token gerekli.");
inline const QString kBotWrong = QStringLiteral("Turnstile doğrulaması başarısız.");

// Account
inline const QString kFieldsRequired = QStringLiteral("Ad, e-posta ve şifre alanları gerekli.");
inline const QString kBadEmail = QStringLiteral("Geçerli bir e-posta adresi gir.");
// Both ends read as allowed: 13 and 120 are inside the range, 12 and 121 outside.
inline const QString kBadAge = QStringLiteral("Yaş 13 ile 120 arasında olmalı.");
inline const QString kBadGender = QStringLiteral("Cinsiyet seçimi geçersiz.");
// The limit of 80 is for the name; the nickname below has its own of 40, so the two texts cannot
// be swapped.
inline const QString kNameTooLong = QStringLiteral("Ad en fazla 80 karakter olabilir.");
inline const QString kNicknameTooLong = QStringLiteral("Takma ad en fazla 40 karakter olabilir.");
// Says at least 8, so a password of exactly 8 characters has to pass.
inline const QString kPasswordShort = QStringLiteral("Şifre en az 8 karakter olmalı.");
inline const QString kPasswordMismatch = QStringLiteral("Şifreler aynı değil.");
inline const QString kPhotoRequired = QStringLiteral("Profil fotoğrafı gerekli.");
// Lists the accepted formats by name, so the list must follow the image check when a format is
// added or dropped.
inline const QString kNotImage = QStringLiteral("Yüklenen dosya bir resim olmalı (PNG, JPEG, GIF, WebP veya BMP).");
inline const QString kNotAudio = QStringLiteral("Zil sesi bir ses dosyası olmalı.");
inline const QString kFileRequired = QStringLiteral("Dosya gerekli.");
inline const QString kEmailTaken = QStringLiteral("Bu e-posta adresi zaten kayıtlı.");
// Tells the user that the account must be confirmed with the mailed token before the first login;
// kNotConfirmed is the matching refusal.
inline const QString kRegistered
    = QStringLiteral("Kayıt tamamlandı. Giriş yapmadan önce e-postana gönderilen token ile hesabını doğrula.");
// Wrong and expired tokens share this text, so it does not say which of the two applies.
inline const QString kTokenInvalid = QStringLiteral("Token geçersiz veya süresi dolmuş.");
inline const QString kConfirmed = QStringLiteral("E-posta adresin doğrulandı. Artık giriş yapabilirsin.");
// Worded with "if the account is not confirmed", so the same answer fits every address and does
// not show whether an account exists. Keep the condition when rewording.
inline const QString kResent = QStringLiteral("Hesap doğrulanmamışsa yeni bir doğrulama e-postası gönderildi.");
// Conditional for the same reason as kResent: it promises a mail only if the address has an
// account.
inline const QString kForgotSent
    = QStringLiteral("Bu adrese kayıtlı bir hesap varsa şifre yenileme e-postası gönderildi.");
// Ends by asking for a login with the new password, which suits a reset done while logged out;
// kPasswordChanged leaves that out.
inline const QString kPasswordReset = QStringLiteral("Şifren yenilendi. Yeni şifrenle giriş yapabilirsin.");
// About the old password asked for during a change, not about a login, which has kWrongLogin.
inline const QString kCurrentPasswordWrong = QStringLiteral("Mevcut şifre hatalı.");
inline const QString kPasswordChanged = QStringLiteral("Şifren değiştirildi.");
inline const QString kLoggedIn = QStringLiteral("Giriş başarılı.");
inline const QString kLoggedOut = QStringLiteral("Çıkış yapıldı.");
inline const QString kRefreshed = QStringLiteral("Oturum yenilendi.");
inline const QString kNicknameSaved = QStringLiteral("Takma ad güncellendi.");
inline const QString kPhotoSaved = QStringLiteral("Profil fotoğrafı güncellendi.");
inline const QString kRingtoneSaved = QStringLiteral("Zil sesi güncellendi.");
inline const QString kDeviceSaved = QStringLiteral("Bildirim cihazı kaydedildi.");
inline const QString kChallengeCode = QStringLiteral("Güvenlik kodu oluşturuldu.");
inline const QString kChallengeBot = QStringLiteral("Turnstile doğrulaması gerekli.");
inline const QString kOk = QStringLiteral("Tamam");

// Not found (404) and rights (403)
inline const QString kUserNotFound = QStringLiteral("Kullanıcı bulunamadı.");
inline const QString kGroupNotFound = QStringLiteral("Grup bulunamadı.");
inline const QString kMessageNotFound = QStringLiteral("Mesaj bulunamadı.");
inline const QString kInvitationNotFound = QStringLiteral("Davet bulunamadı.");
inline const QString kRoomNotFound = QStringLiteral("Sesli oda bulunamadı.");
// "Bildirim" here means a user's report, but in kDeviceSaved it means a notification. Check which
// one is meant before reusing a phrase.
inline const QString kReportNotFound = QStringLiteral("Bildirim bulunamadı.");
inline const QString kFileNotFound = QStringLiteral("Dosya bulunamadı.");
inline const QString kForbidden = QStringLiteral("Bu işlem için yetkin yok.");
// Addresses the caller, who is not a member; kNotMemberTarget says the same of another user.
// Hub::joinGroupRoom throws this one.
inline const QString kNotMember = QStringLiteral("Bu grubun üyesi değilsin.");
inline const QString kOwnerOnly = QStringLiteral("Bu işlemi yalnızca grup sahibi yapabilir.");
inline const QString kAdminOnly = QStringLiteral("Bu işlem için yönetici yetkisi gerekli.");
inline const QString kSuperAdminOnly = QStringLiteral("Bu işlemi yalnızca üst yönetici yapabilir.");
// Refuses because of who the target is, while kAdminOnly and kSuperAdminOnly refuse because of the
// caller's role.
inline const QString kCannotModerate = QStringLiteral("Bu kullanıcı üzerinde işlem yapma yetkin yok.");
inline const QString kSelfAction = QStringLiteral("Bu işlemi kendi hesabın üzerinde yapamazsın.");

// Conversations
inline const QString kNoTarget = QStringLiteral("Mesaj için bir alıcı ya da grup belirtilmeli.");
inline const QString kEmptyMessage = QStringLiteral("Boş mesaj gönderilemez.");
// At most 4000, so a message of exactly 4000 characters is still within the limit.
inline const QString kMessageTooLong = QStringLiteral("Mesaj en fazla 4000 karakter olabilir.");
// Does not say who blocked whom, so it can be shown to either side.
inline const QString kBlockedChat = QStringLiteral("Bu kullanıcıyla mesajlaşamazsın.");
inline const QString kSent = QStringLiteral("Mesaj gönderildi.");
inline const QString kDeleted = QStringLiteral("Mesaj silindi.");
inline const QString kMarkedRead = QStringLiteral("Okundu olarak işaretlendi.");
inline const QString kSelfChat = QStringLiteral("Kendinle sohbet başlatamazsın.");

// Social
inline const QString kAlreadyFriend = QStringLiteral("Bu kullanıcı zaten arkadaş listende.");
inline const QString kNotFriend = QStringLiteral("Bu kullanıcı arkadaş listende değil.");
inline const QString kFriendAdded = QStringLiteral("Arkadaş eklendi.");
inline const QString kFriendRemoved = QStringLiteral("Arkadaşlıktan çıkarıldı.");
inline const QString kBlockedFriend = QStringLiteral("Engellenmiş bir kullanıcıyla bu işlem yapılamaz.");
inline const QString kAlreadyBlocked = QStringLiteral("Bu kullanıcı zaten engelli.");
inline const QString kNotBlocked = QStringLiteral("Bu kullanıcı engelli değil.");
// A success text for the user who did the blocking. Refusals caused by a block are kBlockedChat,
// kBlockedFriend and kHubBlocked.
inline const QString kBlocked = QStringLiteral("Kullanıcı engellendi.");
inline const QString kUnblocked = QStringLiteral("Engel kaldırıldı.");
inline const QString kReasonRequired = QStringLiteral("Bildirim nedeni gerekli.");
inline const QString kReasonTooLong = QStringLiteral("Bildirim nedeni en fazla 1000 karakter olabilir.");
inline const QString kEvidenceRequired = QStringLiteral("Kanıt görseli gerekli.");
inline const QString kReported = QStringLiteral("Bildirimin alındı. Teşekkürler.");

// Groups
inline const QString kGroupNameRequired = QStringLiteral("Grup adı gerekli (en fazla 80 karakter).");
inline const QString kGroupCreated = QStringLiteral("Grup oluşturuldu.");
inline const QString kAlreadyMember = QStringLiteral("Bu kullanıcı zaten grubun üyesi.");
inline const QString kInvitePending = QStringLiteral("Bu kullanıcı için bekleyen bir davet var.");
inline const QString kInvited = QStringLiteral("Davet gönderildi.");
// Differs from kInvitationNotFound: the invitation exists but can no longer be used.
inline const QString kInviteExpired = QStringLiteral("Davetin süresi dolmuş.");
inline const QString kInviteAccepted = QStringLiteral("Gruba katıldın.");
inline const QString kInviteDeclined = QStringLiteral("Davet reddedildi.");
inline const QString kNotMemberTarget = QStringLiteral("Bu kullanıcı grubun üyesi değil.");
inline const QString kOwnerCannotBeRemoved = QStringLiteral("Grup sahibi gruptan çıkarılamaz.");
// Also names the way out, which is to delete the group. kOwnerCannotBeRemoved is for removal by
// someone and gives no such advice.
inline const QString kOwnerCannotLeave = QStringLiteral("Grup sahibi gruptan ayrılamaz; grubu silebilirsin.");
inline const QString kMemberRemoved = QStringLiteral("Üye gruptan çıkarıldı.");
inline const QString kLeft = QStringLiteral("Gruptan ayrıldın.");
inline const QString kGroupDeleted = QStringLiteral("Grup silindi.");
inline const QString kRoomNameRequired = QStringLiteral("Oda adı gerekli (en fazla 60 karakter).");
inline const QString kRoomCreated = QStringLiteral("Sesli oda oluşturuldu.");
inline const QString kRoomDeleted = QStringLiteral("Sesli oda silindi.");

// Administration
inline const QString kAlreadyAdmin = QStringLiteral("Bu kullanıcı zaten yönetici.");
inline const QString kPromoted = QStringLiteral("Kullanıcı yönetici yapıldı.");
// Here and in the next three texts the reader is the administrator; the banned user's own texts
// are kBanned and kBannedReason.
inline const QString kAlreadyBanned = QStringLiteral("Bu kullanıcı zaten banlı.");
inline const QString kNotBanned = QStringLiteral("Bu kullanıcı banlı değil.");
inline const QString kBanDone = QStringLiteral("Kullanıcı banlandı.");
inline const QString kUnbanDone = QStringLiteral("Kullanıcının banı kaldırıldı.");
inline const QString kUserDeleted = QStringLiteral("Hesap silindi.");
inline const QString kReportResolved = QStringLiteral("Bildirim çözüldü olarak işaretlendi.");
// Separate from kReportResolved, so that resolving a report twice can be told from doing it the
// first time.
inline const QString kReportAlreadyResolved = QStringLiteral("Bu bildirim zaten çözülmüş.");

// Hub completions
inline const QString kHubUnknownMethod = QStringLiteral("Bilinmeyen hub yöntemi: %1");
// %1 is the hub method's name and opens the sentence: arg("CallUser") gives "CallUser için
// argümanlar geçersiz."
inline const QString kHubBadArguments = QStringLiteral("%1 için argümanlar geçersiz.");
inline const QString kHubOffline = QStringLiteral("Aranan kullanıcı şu anda çevrimiçi değil.");
// Used for answers and ICE candidates when no matching call is recorded, and also when the code
// belongs to no user. Rejecting or ending such a call stays silent instead.
inline const QString kHubNoCall = QStringLiteral("Bu kullanıcıyla süren bir arama yok.");
inline const QString kHubBlocked = QStringLiteral("Bu kullanıcıyla arama yapılamaz.");
inline const QString kHubSelfCall = QStringLiteral("Kendini arayamazsın.");
// About the sender, who has not joined or joined from another connection; the next text is about
// the target, including a sender who names themselves.
inline const QString kHubNotInRoom = QStringLiteral("Bu sesli odada değilsin.");
inline const QString kHubTargetNotInRoom = QStringLiteral("Hedef katılımcı bu sesli odada değil.");
// For a group signal whose kind is not exactly "offer", "answer" or "candidate"; the comparison is
// case-sensitive.
inline const QString kHubBadKind = QStringLiteral("Sinyal türü geçersiz.");
inline const QString kHubStreaming = QStringLiteral("Akış çağrıları desteklenmiyor.");

} // namespace velkari::devserver::msg
