#pragma once
// A picture pasted into the composer, as a file to upload.
#include "prompts.h"

#include <optional>

class QMimeData;

namespace velkari {

inline const QString pastedPictureName = QStringLiteral("yapistirilan-resim.png");

// The picture `data` holds, as a PNG named pastedPictureName; nothing when it
// also holds text (that is pasted as text) or holds no readable picture.
std::optional<PickedFile> pictureFromMimeData(const QMimeData *data);

// The same for what the system clipboard holds now.
std::optional<PickedFile> pictureFromClipboard();

// Whether the clipboard holds a picture without text, without decoding it.
bool clipboardHasPicture();

} // namespace velkari
