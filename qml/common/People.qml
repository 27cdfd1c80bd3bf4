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

    // `text` folded for matching as Turkish users type: case, dots and marks
    // do not count ("ayse" finds "Ayşe", "ISIK" finds "Işık").
    function fold(text) {
        return String(text === undefined || text === null ? "" : text).replace(/[İIı]/g, "i").toLowerCase()
                .normalize("NFD").replace(/[\u0300-\u036f]/g, "")
    }
}
