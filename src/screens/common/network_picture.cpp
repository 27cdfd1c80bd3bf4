/*
 * Paints one remote image in a QML scene and sizes the item to it. load() is the centre: it turns
 * height, width cap, detail and screen ratio into a pixel box, then takes a cached image at once
 * or holds a ticket until the shared loader answers. Each outcome stores the image, updates the
 * implicit size, schedules a repaint and sets the status last, so a statusChanged handler sees the
 * new size. Nothing is requested before the component is complete.
 */
#include "network_picture.h"

#include "picture_loader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>

namespace velkari {

NetworkPicture::NetworkPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    updateImplicitSize();
}

void NetworkPicture::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    load();
}

void NetworkPicture::setDisplayHeight(qreal height)
{
    if (qFuzzyCompare(height, m_displayHeight))
        return;
    m_displayHeight = height;
    emit displayHeightChanged();
    load();
}

void NetworkPicture::setMaxWidth(qreal width)
{
    if (qFuzzyCompare(width, m_maxWidth))
        return;
    m_maxWidth = width;
    emit maxWidthChanged();
    load();
}

void NetworkPicture::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void NetworkPicture::setFitsBox(bool fits)
{
    if (fits == m_fitsBox)
        return;
    m_fitsBox = fits;
    emit fitsBoxChanged();
    // The pixel box asked for does not depend on this flag, so only layout and drawing change.
    updateImplicitSize();
    update();
}

void NetworkPicture::setDetail(qreal detail)
{
    // Clamped before the comparison, so writing 0.5 while detail is 1 emits nothing and loads
    // nothing.
    detail = std::max<qreal>(1, detail);
    if (qFuzzyCompare(detail, m_detail))
        return;
    m_detail = detail;
    emit detailChanged();
    load();
}

void NetworkPicture::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

qreal NetworkPicture::devicePixelRatio() const
{
    if (window())
        return window()->effectiveDevicePixelRatio();
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

void NetworkPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void NetworkPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The device pixel ratio is known once the item is in a window.
    if (change == ItemSceneChange && value.window)
        load();
}

void NetworkPicture::updateImplicitSize()
{
    // Before the picture is known, a square box keeps the row's height final.
    qreal width = m_displayHeight;
    qreal height = m_displayHeight;
    // An 800 by 400 picture at height 220 is 440 wide. With maxWidth 300 a preview becomes 300 by
    // 220, while fitsBox gives 300 by 150.
    const bool known = !m_image.isNull() && m_image.height() > 0 && m_image.width() > 0;
    if (known)
        width = m_displayHeight * m_image.width() / m_image.height();
    if (m_maxWidth > 0 && width > m_maxWidth) {
        // Fitted, the height follows the capped width; a preview keeps its height and is cropped.
        if (m_fitsBox && known)
            height = m_maxWidth * m_image.height() / m_image.width();
        width = m_maxWidth;
    }
    setImplicitSize(std::max<qreal>(1, width), std::max<qreal>(1, height));
}

// Also called from the ticket's own ready and failed signals, hence deleteLater() rather than
// deleting an object that is still emitting. Disconnecting keeps a late answer from replacing a
// newer picture.
void NetworkPicture::dropTicket()
{
    if (PictureTicket *ticket = m_ticket) {
        m_ticket = nullptr;
        ticket->disconnect(this);
        ticket->deleteLater();
    }
}

void NetworkPicture::load()
{
    if (!isComponentComplete())
        return;
    const qreal scale = devicePixelRatio() * m_detail;
    // A width of 0 means no cap: height 220 at ratio 1.5 and detail 1 asks for 0 by 330.
    const QSize box(m_maxWidth > 0 ? int(std::ceil(m_maxWidth * scale)) : 0, int(std::ceil(m_displayHeight * scale)));
    if (m_ticket && box == m_requestedBox)
        return;
    if (m_status == Ready && box == m_requestedBox)
        return;
    dropTicket();
    m_requestedBox = box;
    if (m_source.isEmpty()) {
        m_image = QImage();
        updateImplicitSize();
        update();
        setStatus(Null);
        return;
    }
    const QImage cached = PictureLoader::shared().cached(m_source, box);
    if (!cached.isNull()) {
        m_image = cached;
        updateImplicitSize();
        update();
        setStatus(Ready);
        return;
    }
    // m_image is left alone here, so a picture reloading at another size stays visible until the
    // new one arrives.
    setStatus(Loading);
    m_ticket = PictureLoader::shared().request(m_source, box, this);
    connect(m_ticket, &PictureTicket::ready, this, [this](const QImage &image) {
        dropTicket();
        m_image = image;
        updateImplicitSize();
        update();
        setStatus(Ready);
    });
    connect(m_ticket, &PictureTicket::failed, this, [this] {
        dropTicket();
        m_image = QImage();
        updateImplicitSize();
        update();
        setStatus(Error);
    });
}

void NetworkPicture::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds = boundingRect();
    // Cover the box, centred (or fit into it); the picture was decoded at about this size already.
    const QSizeF cover = QSizeF(m_image.size())
                             .scaled(bounds.size(), m_fitsBox ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // A 400 by 200 image in a 100 by 100 box is drawn 200 by 100 from x = -50 and the clip cuts
    // the overhang; fitted, it is 100 by 50 at y = 25.
    const QRectF target(bounds.center().x() - cover.width() / 2, bounds.center().y() - cover.height() / 2,
                        cover.width(), cover.height());
    const qreal radius = std::clamp(m_cornerRadius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    QPainterPath clip;
    clip.addRoundedRect(bounds, radius, radius);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

} // namespace velkari
