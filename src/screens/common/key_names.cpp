/*
 * Turns a Qt key code into the platform's native key text, or "?" for zero, negative or unknown
 * codes.
 */
#include "key_names.h"

#include <QKeySequence>

namespace velkari {

QString keyDisplayName(int key)
{
    if (key <= 0 || key == Qt::Key_unknown)
        return QStringLiteral("?");
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace velkari
