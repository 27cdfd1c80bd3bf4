pragma Singleton
import QtQuick
import Velkari

// How people are named on screen.
QtObject {
    // The first present of displayName, nickname, name.
    function displayLabel(user) {
        if (!user)
            return ""
        for (const key of ["displayName", "nickname", "name"]) {
            const value = user[key]
            if (value !== undefined && value !== null && String(value) !== "")
                return String(value)
        }
        return ""
    }
}
