#include "rounded_image.h"

#include "image_credentials.h"

#include <QCache>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace velkari {

namespace {
QNetworkAccessManager *imageNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

// Decoded images by URL, so lists that rebuild do not fetch avatars again.
QCache<QString, QImage> &imageCache()
{
    static QCache<QString, QImage> cache(48 * 1024); // cost in KiB
    return cache;
}

// Tells every live item that a URL's picture was dropped from the cache.
class EvictionNotifier : public QObject {
    Q_OBJECT
public:
    static EvictionNotifier &instance()
    {
        static EvictionNotifier notifier;
        return notifier;
    }
signals:
    void evicted(const QUrl &url);
};

int costOf(const QImage &image)
{
    return std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
}

bool isNetworkUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString localPathOf(const QUrl &url)
{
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
    connect(&EvictionNotifier::instance(), &EvictionNotifier::evicted, this, &RoundedImage::reloadIfShowing);
}

RoundedImage::~RoundedImage()
{
    abortDownload();
}

void RoundedImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    load();
}

void RoundedImage::evict(const QUrl &url)
{
    imageCache().remove(url.toString());
    emit EvictionNotifier::instance().evicted(url);
}

void RoundedImage::reloadIfShowing(const QUrl &url)
{
    if (url != m_source || url.isEmpty())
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
    m_scaled = QImage();
    update();
}

void RoundedImage::abortDownload()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void RoundedImage::load(bool keepShown)
{
    abortDownload();
    if (!keepShown)
        setImage(QImage());
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString key = m_source.toString();
    if (const QImage *cached = imageCache().object(key)) {
        setImage(*cached);
        setStatus(Ready);
        return;
    }
    if (!isNetworkUrl(m_source)) {
        const QString path = localPathOf(m_source);
        QImage image(path);
        if (path.isEmpty() || image.isNull()) {
            setStatus(Error);
            return;
        }
        imageCache().insert(key, new QImage(image), costOf(image));
        setImage(image);
        setStatus(Ready);
        return;
    }

    QNetworkRequest request(m_source);
    const QVariantMap headers = ImageCredentials::instance().headersFor(m_source);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    // A token must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         headers.isEmpty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                           : QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!keepShown)
        setStatus(Loading);
    m_reply = imageNetwork()->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &RoundedImage::finishDownload);
}

void RoundedImage::finishDownload()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QImage image = reply->error() == QNetworkReply::NoError ? QImage::fromData(reply->readAll()) : QImage();
    if (image.isNull()) {
        setStatus(Error);
        return;
    }
    imageCache().insert(m_source.toString(), new QImage(image), costOf(image));
    setImage(image);
    setStatus(Ready);
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds = boundingRect();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSizeF cover = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QSize pixels = (cover * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_scaled.size() != pixels)
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Filling the rounded shape with the image as brush keeps the edge antialiased,
    // which a clip path would not.
    const QPointF origin(bounds.center().x() - cover.width() / 2, bounds.center().y() - cover.height() / 2);
    QBrush brush(m_scaled);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(1 / dpr, 1 / dpr));
    const qreal radius = std::clamp(m_cornerRadius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(bounds, radius, radius);
}

} // namespace velkari

#include "rounded_image.moc"
