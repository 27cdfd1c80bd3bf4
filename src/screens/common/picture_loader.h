#pragma once
// The one loader of network pictures: one request in flight per URL, through
// the API client's pipeline (fresh token, sent only to the server's origin,
// one retry after a 401, relative URLs resolved like downloads), decoded off
// the GUI thread at the size it is shown, and kept in a memory-bounded cache
// that sign-out empties. The bytes fetched also go to the local store, which
// serves them when the server cannot be reached. Scrolling back or a reload never fetches or decodes
// the same picture again.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

namespace velkari {

class LocalStore;
class VelkariApi;

// One wish for a picture; delivers exactly once unless deleted first.
class PictureTicket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void ready(const QImage &image);
    void failed();
};

class PictureLoader : public QObject {
    Q_OBJECT
public:
    static PictureLoader &shared();

    // The API client pictures go through; sign-out (no session) empties the cache.
    void setApi(VelkariApi *api);
    // Pictures fetched are kept there too, and come from there when the
    // server cannot be reached (a conversation read offline).
    void setLocalStore(LocalStore *store);
    // Forgets every decoded picture and drops results still on their way.
    void clear();

    // A picture for `url` fitted into `box` (device pixels; it is never
    // enlarged, and a box without width fits the height only). The ticket is
    // the caller's; deleting it withdraws the wish.
    PictureTicket *request(const QString &url, QSize box, QObject *owner);

    // The decoded picture if it is cached, else a null image.
    QImage cached(const QString &url, QSize box) const;

    // A server may keep one URL for a picture that changed (a new profile
    // photo): this forgets every size cached for `url`, and `evicted` tells
    // the items showing it to ask again.
    void evict(const QString &url);
    // The URL as the cache knows it: relative ones resolved against the API.
    QString normalized(const QString &url) const;

    // For tests and benchmarks: network requests started and pictures decoded since start.
    int downloadsStarted() const { return m_downloadsStarted; }
    int decodes() const { return m_decodes; }

    static constexpr int cacheLimitKiB = 96 * 1024;

signals:
    void evicted(const QString &normalizedUrl);

private:
    struct Waiter {
        QPointer<PictureTicket> ticket;
        QSize box;
    };
    explicit PictureLoader(QObject *parent = nullptr);
    static QString keyOf(const QString &url, QSize box);
    void download(const QString &url);
    void downloaded(const QString &url, int generation, const QByteArray &bytes, bool ok);
    void decoded(const QString &url, QSize box, int generation, const QImage &image);

    QPointer<VelkariApi> m_api;
    QPointer<LocalStore> m_store;
    QMetaObject::Connection m_sessionWatch;
    QCache<QString, QImage> m_cache;
    QHash<QString, QList<Waiter>> m_waiting; // by URL: downloads in flight
    QHash<QString, QList<Waiter>> m_decoding; // by size key: decodes in flight
    int m_generation = 0;
    int m_downloadsStarted = 0;
    int m_decodes = 0;
};

} // namespace velkari
