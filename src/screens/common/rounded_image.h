#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace velkari {

// An image drawn with rounded corners (a circle when cornerRadius is half the
// side), scaled to cover the item. Loads resource and local files directly and
// http(s) URLs over the network, attaching the session's bearer token only for
// the server's own origin (ImageCredentials).
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);
    ~RoundedImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

    // Drops the cached picture for `url`; every item showing it loads it again.
    static void evict(const QUrl &url);

signals:
    void sourceChanged();
    void cornerRadiusChanged();
    void statusChanged();

private:
    void reloadIfShowing(const QUrl &url);
    void load(bool keepShown = false);
    void abortDownload();
    void finishDownload();
    void setImage(const QImage &image);
    void setStatus(Status status);

    QUrl m_source;
    qreal m_cornerRadius = 0;
    Status m_status = Null;
    QImage m_image;
    QImage m_scaled; // m_image scaled to the last painted size
    QPointer<QNetworkReply> m_reply;
};

} // namespace velkari
