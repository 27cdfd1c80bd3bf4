/*
 * Hands the URL on unchanged to RoundedImage, which draws the pictures.
 */
#include "picture_eviction.h"

#include "rounded_image.h"

namespace velkari {

void evictPicture(const QUrl &url)
{
    RoundedImage::evict(url);
}

} // namespace velkari
