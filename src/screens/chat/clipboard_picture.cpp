/*
 * Encodes an image from mime data as PNG bytes in memory, ready to upload. Any step that fails
 * ends in an empty result.
 */
#include "clipboard_picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace velkari {

std::optional<PickedFile> pictureFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasImage() || (data->hasText() && !data->text().isEmpty()))
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return PickedFile{pastedPictureName, bytes, QStringLiteral("image/png")};
}

std::optional<PickedFile> pictureFromClipboard()
{
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication, or none, the cast
    // gives null.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    return pictureFromMimeData(QGuiApplication::clipboard()->mimeData());
}

bool clipboardHasPicture()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The same conditions as in pictureFromMimeData, minus decoding: true can still be followed by
    // no picture if the image turns out unreadable.
    return data && data->hasImage() && !(data->hasText() && !data->text().isEmpty());
}

} // namespace velkari
