import QtQuick
import Velkari

// A user's avatar. `user` is anything with `photoUrl` (an AppUser or a plain object).
RoundAvatar {
    property var user: null
    photoUrl: user && user.photoUrl ? String(user.photoUrl) : ""
    fallbackIcon: "person"
}
