#pragma once
// A network picture shown at a fixed height (message previews): it reserves
// its box before the picture arrives, asks the shared PictureLoader for the
// picture decoded at the shown size, and draws it with rounded corners. Its
// width follows the picture's proportions, capped at maxWidth. `status`
// drives a fallback in the view. With `fitsBox` (the picture viewer) the
// whole picture fits into maxWidth by displayHeight instead, never cropped;
// `detail` asks for more pixels than the box holds, for a zoomed picture.
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class PictureTicket;

class NetworkPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // As the record holds it: absolute, or relative to the server's API like downloads.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal displayHeight READ displayHeight WRITE setDisplayHeight NOTIFY displayHeightChanged)
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool fitsBox READ fitsBox WRITE setFitsBox NOTIFY fitsBoxChanged)
    // The picture is decoded at this many times the box (at least 1, never above its own size).
    Q_PROPERTY(qreal detail READ detail WRITE setDetail NOTIFY detailChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit NetworkPicture(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal displayHeight() const { return m_displayHeight; }
    void setDisplayHeight(qreal height);
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    Status status() const { return m_status; }
    bool fitsBox() const { return m_fitsBox; }
    void setFitsBox(bool fits);
    qreal detail() const { return m_detail; }
    void setDetail(qreal detail);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void displayHeightChanged();
    void maxWidthChanged();
    void cornerRadiusChanged();
    void statusChanged();
    void fitsBoxChanged();
    void detailChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void load();
    void dropTicket();
    void setStatus(Status status);
    void updateImplicitSize();
    qreal devicePixelRatio() const;

    QString m_source;
    qreal m_displayHeight = 220;
    qreal m_maxWidth = 0; // 0: no cap
    qreal m_cornerRadius = 8;
    bool m_fitsBox = false;
    qreal m_detail = 1;
    Status m_status = Null;
    QImage m_image;
    QSize m_requestedBox;
    QPointer<PictureTicket> m_ticket;
};

} // namespace velkari
