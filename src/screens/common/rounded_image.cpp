/*
 * Draws a picture that covers the item, loading it again when the need changes. A new source,
 * growth past the requested height and an eviction all lead to load(), which drops the old ticket
 * and then reads a local file, takes a cached picture or asks the PictureLoader. m_requestedHeight
 * ties the two halves together: it stays -1 for local files, so resizing never reloads those.
 * paint() works from m_image and keeps a copy scaled to the last painted size.
 */
#include "rounded_image.h"

#include "picture_loader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QUrl>
#include <cmath>

namespace velkari {

namespace {
// A resource or local file, as a path QImage reads; empty for anything else.
QString localPathOf(const QString &source)
{
    if (source.startsWith(QLatin1String(":/")))
        return source;
    const QUrl url(source);
    // "qrc:/img/a.png" becomes ":/img/a.png".
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}
} // namespace

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(&PictureLoader::shared(), &PictureLoader::evicted, this, &RoundedImage::reloadIfShowing);
}

RoundedImage::~RoundedImage()
{
    dropTicket();
}

void RoundedImage::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    load();
}

void RoundedImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RoundedImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only growing past what was decoded needs the picture again; smaller
    // sizes scale the one there is.
    if (m_requestedHeight > 0 && wantedHeight() > m_requestedHeight)
        load(/*keepShown*/ m_status == Ready);
}

void RoundedImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A window with a higher pixel ratio needs more pixels for the same item: 48 units take 48
    // pixels at ratio 1 but 96 at ratio 2.
    if (change == ItemSceneChange && value.window && m_requestedHeight > 0 && wantedHeight() > m_requestedHeight)
        load(/*keepShown*/ m_status == Ready);
}

int RoundedImage::wantedHeight() const
{
    // A 40x30 item at ratio 1.5 asks for 60 pixels.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : (qApp ? qApp->devicePixelRatio() : 1.0);
    // Cover needs the larger side; before the item has a size, the natural size.
    return int(std::ceil(std::max(width(), height()) * dpr));
}

void RoundedImage::reloadIfShowing(const QString &url)
{
    // The signal carries the normalized URL, so a relative source has to be resolved before
    // comparing.
    if (m_source.isEmpty() || PictureLoader::shared().normalized(m_source) != url)
        return;
    // The old picture stays on screen until the new one is there.
    load(/*keepShown*/ m_status == Ready);
}

void RoundedImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void RoundedImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void RoundedImage::setImage(const QImage &image)
{
    m_image = image;
    // paint() compares sizes only, so without this a new picture of the same size would still show
    // the old pixels.
    m_scaled = QImage();
    update();
}

void RoundedImage::dropTicket()
{
    if (PictureTicket *ticket = m_ticket) {
        m_ticket = nullptr;
        // Disconnected at once because deletion has to wait: this also runs inside the ticket's
        // own signal, where deleting it directly would destroy the sender.
        ticket->disconnect(this);
        ticket->deleteLater();
    }
}

void RoundedImage::load(bool keepShown)
{
    // While QML is still setting properties the size may be unknown; componentComplete() makes up
    // for the calls turned away here.
    if (!isComponentComplete())
        return;
    dropTicket();
    m_requestedHeight = -1;
    if (!keepShown)
        setImage(QImage());
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString path = localPathOf(m_source);
    if (!path.isEmpty()) {
        const QImage image(path);
        setImage(image);
        setStatus(image.isNull() ? Error : Ready);
        return;
    }
    const QUrl url(m_source);
    // A URL without a scheme is relative to the API and passes; other schemes end here.
    if (!url.scheme().isEmpty() && url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        setStatus(Error);
        return;
    }
    const int height = wantedHeight();
    // An item without a size asks for height 0, which decodes the natural size. Growing later
    // needs no reload then, and the checks for a height above 0 skip it.
    m_requestedHeight = height;
    const QSize box(0, height);
    // Asked directly because a ticket answers later even for a cached picture, which would show
    // Loading for a moment.
    const QImage cached = PictureLoader::shared().cached(m_source, box);
    if (!cached.isNull()) {
        setImage(cached);
        setStatus(Ready);
        return;
    }
    if (!keepShown)
        setStatus(Loading);
    m_ticket = PictureLoader::shared().request(m_source, box, this);
    connect(m_ticket, &PictureTicket::ready, this, [this](const QImage &image) {
        dropTicket();
        setImage(image);
        setStatus(Ready);
    });
    connect(m_ticket, &PictureTicket::failed, this, [this] {
        dropTicket();
        // Also clears a picture kept during a reload, so Error never goes with an old image.
        setImage(QImage());
        setStatus(Error);
    });
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds = boundingRect();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A 200x100 picture in a 50x50 item covers 100x50, so its origin lies at x = -25 and both
    // sides are cut evenly.
    const QSizeF cover = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QSize pixels = (cover * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_scaled.size() != pixels)
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Filling the rounded shape with the image as brush keeps the edge antialiased,
    // which a clip path would not.
    const QPointF origin(bounds.center().x() - cover.width() / 2, bounds.center().y() - cover.height() / 2);
    QBrush brush(m_scaled);
    // The scaled copy is in device pixels; 1 / dpr brings it back to item units.
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(1 / dpr, 1 / dpr));
    // Half the shorter side is the limit: 40 on a 60x40 item becomes 20.
    const qreal radius = std::clamp(m_cornerRadius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(bounds, radius, radius);
}

} // namespace velkari
