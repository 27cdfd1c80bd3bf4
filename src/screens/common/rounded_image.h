#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class PictureTicket;

// An image drawn with rounded corners (a circle when cornerRadius is half the
// side), scaled to cover the item. Resource and local files load directly;
// anything else is a server picture (absolute, or relative to the API like
// downloads) and comes through the shared PictureLoader, decoded at the
// shown height, so every avatar of one URL costs one request.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);
    ~RoundedImage() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void cornerRadiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void reloadIfShowing(const QString &url);
    void load(bool keepShown = false);
    void dropTicket();
    int wantedHeight() const;
    void setImage(const QImage &image);
    void setStatus(Status status);

    QString m_source;
    qreal m_cornerRadius = 0;
    Status m_status = Null;
    QImage m_image;
    QImage m_scaled; // m_image scaled to the last painted size
    int m_requestedHeight = -1;
    QPointer<PictureTicket> m_ticket;
};

} // namespace velkari
