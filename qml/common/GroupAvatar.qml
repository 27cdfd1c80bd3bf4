import QtQuick
import Velkari

// A group's avatar. `group` is anything with `photoUrl` (a ChatGroup or a plain object).
RoundAvatar {
    property var group: null
    photoUrl: group && group.photoUrl ? String(group.photoUrl) : ""
    fallbackIcon: "groups"
}
