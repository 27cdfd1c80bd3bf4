#pragma once
#include <QUrl>

namespace velkari {

// Forgets the picture cached for `url` and makes every picture on screen that
// shows it load it again. A server may keep one URL for a picture that
// changed (a new profile photo), so whoever changes one calls this.
// The QML engine's own image cache holds no photos (they are drawn by
// RoundedImage), so there is nothing to evict there.
void evictPicture(const QUrl &url);

} // namespace velkari
