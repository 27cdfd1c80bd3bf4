/*
 * Turns picture URLs into decoded images, sharing downloads, decodes and a memory cache between
 * everyone who asks. request() answers from the cache, joins running work or starts a fetch;
 * downloaded() then starts one pool decode per distinct box, and decoded() fills the cache and
 * answers the tickets. A waiter sits in m_waiting by URL during the download, then in m_decoding
 * by size and URL. clear() raises m_generation so that results still under way are dropped.
 * Without an API set, request() hands out a ticket that fails.
 */
#include "picture_loader.h"

#include "api/api_client.h"
#include "models/debug_log.h"
#include "store/local_store.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImageReader>
#include <QThreadPool>
#include <functional>

namespace velkari {

namespace {
int costOf(const QImage &image)
{
    // Counted in KiB: 440 by 330 at 4 bytes a pixel costs 567. The floor of 1 keeps tiny images
    // from being free.
    return std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
}

// Decodes straight at the shown size: a large photo never exists whole in memory.
QImage decodeFitted(const QByteArray &bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && box.height() > 0) {
        // Height first, then width, never enlarging: 4000 by 3000 in a box of 300 by 330 becomes
        // 440 by 330, then 300 by 225.
        QSize fitted = size;
        if (fitted.height() > box.height())
            fitted = QSize(std::max(1, size.width() * box.height() / size.height()), box.height());
        if (box.width() > 0 && fitted.width() > box.width())
            fitted = QSize(box.width(), std::max(1, fitted.height() * box.width() / fitted.width()));
        if (fitted != size)
            reader.setScaledSize(fitted);
    }
    return reader.read();
}

// Takes values and guarded pointers because the coroutine outlives its caller, and the objects may
// go away during a wait.
QCoro::Task<void> fetch(QPointer<VelkariApi> api, QPointer<PictureLoader> loader, QPointer<LocalStore> store,
                        QString url, std::function<void(QByteArray, bool)> done)
{
    QByteArray bytes;
    bool ok = false;
    bool transportFailed = false;
    try {
        if (api) {
            QByteArray body = co_await api->bytes(url);
            bytes = std::move(body);
            ok = true;
        }
    } catch (const ApiException &e) {
        debugLog(QStringLiteral("Picture load skipped: ") + e.message());
    } catch (const TransportException &e) {
        // The server could not be reached: the copy kept when it last could serves.
        transportFailed = true;
        debugLog(QStringLiteral("Picture load skipped: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("Picture load skipped: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("Picture load skipped: unknown error"));
    }
    if (ok && store)
        store->keepPicture(url, bytes);
    // Done here and not in the handler because C++ forbids co_await inside a catch block.
    if (transportFailed && store) {
        std::optional<QByteArray> kept = co_await store->picture(url);
        if (kept) {
            bytes = std::move(*kept);
            ok = true;
        }
    }
    if (loader)
        done(std::move(bytes), ok);
}
} // namespace

PictureLoader &PictureLoader::shared()
{
    static PictureLoader *loader = new PictureLoader;
    return *loader;
}

PictureLoader::PictureLoader(QObject *parent)
    : QObject(parent)
    , m_cache(cacheLimitKiB)
{
}

void PictureLoader::setApi(VelkariApi *api)
{
    if (api == m_api)
        return;
    disconnect(m_sessionWatch);
    clear();
    m_api = api;
    if (api)
        m_sessionWatch = connect(api, &VelkariApi::sessionChanged, this, [this] {
            if (m_api && !m_api->hasSession())
                clear();
        });
}

void PictureLoader::setLocalStore(LocalStore *store)
{
    m_store = store;
}

void PictureLoader::clear()
{
    ++m_generation;
    m_cache.clear();
    // Waiters of dropped work hear a failure rather than nothing.
    const auto waiting = m_waiting.values() + m_decoding.values();
    // Emptied before the signals go out: a failed handler may call request() again, which must not
    // change the lists being walked.
    m_waiting.clear();
    m_decoding.clear();
    for (const QList<Waiter> &list : waiting)
        for (const Waiter &waiter : list)
            if (waiter.ticket)
                emit waiter.ticket->failed();
}

QString PictureLoader::keyOf(const QString &url, QSize box)
{
    // evict() relies on the URL coming last, after a space. It is also the last arg(), so percent
    // sequences in it are not taken for place markers.
    return QStringLiteral("%1x%2 %3").arg(box.width()).arg(box.height()).arg(url);
}

QString PictureLoader::normalized(const QString &url) const
{
    if (!m_api || url.isEmpty() || url.startsWith(QLatin1String("http")))
        return url;
    // Relative and absolute spellings of one picture thus share a cache key and a download.
    return m_api->resolveUrl(url).toString();
}

QImage PictureLoader::cached(const QString &url, QSize box) const
{
    const QImage *image = m_cache.object(keyOf(normalized(url), box));
    return image ? *image : QImage();
}

void PictureLoader::evict(const QString &url)
{
    const QString absolute = normalized(url);
    const QString suffix = QLatin1Char(' ') + absolute;
    const QStringList keys = m_cache.keys();
    for (const QString &key : keys)
        if (key.endsWith(suffix))
            m_cache.remove(key);
    emit evicted(absolute);
}

PictureTicket *PictureLoader::request(const QString &asGiven, QSize box, QObject *owner)
{
    auto *ticket = new PictureTicket(owner);
    const QString url = normalized(asGiven);
    if (url.isEmpty() || !m_api) {
        // Queued, like the cache hit below, so the caller can connect to the ticket before it
        // answers.
        QMetaObject::invokeMethod(ticket, &PictureTicket::failed, Qt::QueuedConnection);
        return ticket;
    }
    if (const QImage *image = m_cache.object(keyOf(url, box))) {
        // Copied since the entry may be evicted before the queued call runs. The ticket is the
        // call's context, so Qt drops the call if the ticket is deleted first.
        const QImage copy = *image;
        QMetaObject::invokeMethod(
            ticket, [ticket, copy] { emit ticket->ready(copy); }, Qt::QueuedConnection);
        return ticket;
    }
    const QString key = keyOf(url, box);
    if (m_decoding.contains(key)) {
        m_decoding[key].append(Waiter{ticket, box});
        return ticket;
    }
    // Read before operator[] creates the entry. The downloaded bytes are not kept, so a new size
    // asked for during a decode downloads again.
    const bool inFlight = m_waiting.contains(url);
    m_waiting[url].append(Waiter{ticket, box});
    if (!inFlight)
        download(url);
    return ticket;
}

void PictureLoader::download(const QString &url)
{
    ++m_downloadsStarted;
    // A download begun at generation 3 is ignored once clear() has moved on to 4; otherwise it
    // would take the waiters of a newer request for the same URL.
    const int generation = m_generation;
    QPointer<PictureLoader> self(this);
    std::function<void(QByteArray, bool)> done = [self, url, generation](QByteArray bytes, bool ok) {
        if (self)
            self->downloaded(url, generation, bytes, ok);
    };
    fetch(m_api, self, m_store, url, std::move(done));
}

void PictureLoader::downloaded(const QString &url, int generation, const QByteArray &bytes, bool ok)
{
    if (generation != m_generation)
        return;
    // Taken out first, so a handler that asks again on failure starts a new download instead of
    // joining this finished one.
    const QList<Waiter> waiters = m_waiting.take(url);
    if (!ok) {
        for (const Waiter &waiter : waiters)
            if (waiter.ticket)
                emit waiter.ticket->failed();
        return;
    }
    // One decode per size asked for; the rows scrolled away meanwhile still
    // get theirs cached, so coming back costs nothing.
    QHash<QString, QSize> boxes;
    // Two waiters at 0 by 330 and one at 0 by 660 make two decodes.
    for (const Waiter &waiter : waiters) {
        const QString key = keyOf(url, waiter.box);
        m_decoding[key].append(waiter);
        boxes.insert(key, waiter.box);
    }
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        const QSize box = it.value();
        ++m_decodes;
        // The loader lives as long as the process, so the result always has a home.
        QThreadPool::globalInstance()->start([url, box, bytes, generation] {
            // Runs on a pool thread, so it touches no member: the maps and the cache have no lock,
            // and the result is queued back to the loader's thread.
            const QImage image = decodeFitted(bytes, box);
            PictureLoader *loader = &PictureLoader::shared();
            QMetaObject::invokeMethod(
                loader, [loader, url, box, generation, image] { loader->decoded(url, box, generation, image); },
                Qt::QueuedConnection);
        });
    }
}

void PictureLoader::decoded(const QString &url, QSize box, int generation, const QImage &image)
{
    if (generation != m_generation)
        return;
    const QString key = keyOf(url, box);
    const QList<Waiter> waiters = m_decoding.take(key);
    // An undecodable picture is not cached, so a later request tries again. Waiters get `image`
    // itself, since QCache deletes an entry at once if it costs more than the whole limit.
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), costOf(image));
    for (const Waiter &waiter : waiters) {
        if (!waiter.ticket)
            continue;
        if (image.isNull())
            emit waiter.ticket->failed();
        else
            emit waiter.ticket->ready(image);
    }
}

} // namespace velkari
