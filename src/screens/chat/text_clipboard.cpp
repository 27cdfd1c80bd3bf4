/*
 * Replaces the system clipboard's content with text from a view.
 */
#include "text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velkari {

void TextClipboard::setText(const QString &text) const
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace velkari
