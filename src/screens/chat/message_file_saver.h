#pragma once
// Saving a message's attachment where the user chooses.
#include "api/api_client.h"
#include "models/chat_message.h"
#include "prompts.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace velkari {

// The name offered in the save dialog for a name the server suggests: only
// its last path component, without what a Windows file name may not hold
// (<>:"/\|?*, control and bidirectional override characters, trailing dots
// and spaces, device names such as CON or NUL); "Dosya eki" when nothing is left.
QString safeFileName(const QString &suggested);

// Downloads the attachment (downloadUrl, else mediaUrl; nothing without
// either) into a temporary file, then copies it where the user chooses in the
// save dialog. Reports "Dosya kaydedildi." or the failure with a snack; a
// cancelled dialog says nothing. Never throws.
QCoro::Task<void> saveMessageFile(QPointer<VelkariApi> api, QPointer<Prompts> prompts, ChatMessage message);

} // namespace velkari
