/*
 * Asks STUN servers for a sign of life and orders their URLs so that those which answered come
 * first, in order of arrival. start creates a target per usable URL and sends once its address is
 * known, readAnswers matches incoming packets to the targets, and finish emits the ranking once,
 * when the targets have answered or the deadline passes. rank wraps a single probe in a coroutine.
 * The callbacks share the target list, the count of open lookups and m_done, and depend on a
 * running event loop.
 */
#include "webrtc/stun_probe.h"

#include "webrtc/peer_connection_config.h"
#include "webrtc/webrtc_log.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QtEndian>

namespace velkari::webrtc {

namespace {
constexpr quint16 kBindingRequest = 0x0001;
constexpr quint16 kBindingSuccess = 0x0101;
constexpr quint32 kMagicCookie = 0x2112A442;
constexpr int kHeaderSize = 20;
// One resend, for a request or answer lost on the way.
constexpr std::chrono::milliseconds kResendAfter{250};

// Fills the 20-byte header: type at 0, length at 2, cookie at 4, transaction from 8. The
// transaction must be 12 bytes, since 8 + 12 is exactly the size of the packet.
QByteArray bindingRequest(const QByteArray &transaction)
{
    QByteArray packet(kHeaderSize, '\0');
    qToBigEndian<quint16>(kBindingRequest, packet.data());
    qToBigEndian<quint16>(0, packet.data() + 2);
    qToBigEndian<quint32>(kMagicCookie, packet.data() + 4);
    std::copy(transaction.begin(), transaction.end(), packet.begin() + 8);
    return packet;
}
} // namespace

StunProbe::StunProbe(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_resend.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &StunProbe::finish);
    // Repeats the same transaction, so an answer to either packet counts. Targets still being
    // looked up have a null address and are passed over; they get their first request from the
    // lookup's callback.
    connect(&m_resend, &QTimer::timeout, this, [this] {
        for (Target &target : m_targets)
            if (!target.answered && !target.address.isNull())
                send(target);
    });
    connect(&m_socket, &QUdpSocket::readyRead, this, &StunProbe::readAnswers);
}

void StunProbe::start(const QStringList &urls, std::chrono::milliseconds timeout)
{
    m_urls = urls;
    m_socket.bind(QHostAddress::AnyIPv4, 0);
    m_deadline.start(timeout);
    m_resend.start(kResendAfter);
    for (const QString &url : urls) {
        const std::optional<StunAddress> stun = stunAddress(url);
        // A URL that does not parse gets no target, but finish still lists it, behind those that
        // answered.
        if (!stun)
            continue;
        Target target;
        target.url = url;
        target.port = stun->port;
        target.transaction.resize(12);
        // Three 32-bit words fill the 12 bytes. A transaction of its own lets each target
        // recognise its answer.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(target.transaction.data()), 3);
        QString host = stun->host;
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // The lookup keeps an index and not a reference, because later appends may move the
        // elements of m_targets.
        const qsizetype index = m_targets.size();
        m_targets.append(target);
        if (QHostAddress literal(host); !literal.isNull()) {
            m_targets[index].address = literal;
            send(m_targets[index]);
            continue;
        }
        ++m_lookups;
        QPointer<StunProbe> self(this);
        // A lookup may end after the deadline; m_done then keeps it from sending for a ranking
        // that is already out.
        QHostInfo::lookupHost(host, this, [self, index](const QHostInfo &info) {
            if (!self || self->m_done)
                return;
            --self->m_lookups;
            for (const QHostAddress &address : info.addresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    self->m_targets[index].address = address;
                    self->send(self->m_targets[index]);
                    return;
                }
            }
            qCDebug(lcWebrtc).noquote() << "STUN server" << self->m_targets[index].url << "not resolved";
        });
    }
    if (m_targets.isEmpty())
        QTimer::singleShot(0, this, &StunProbe::finish);
}

void StunProbe::send(Target &target)
{
    m_socket.writeDatagram(bindingRequest(target.transaction), target.address, target.port);
}

void StunProbe::readAnswers()
{
    // Read until empty: readyRead is not emitted anew for datagrams left waiting.
    while (m_socket.hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
        QByteArray packet(int(m_socket.pendingDatagramSize()), '\0');
        const qint64 size = m_socket.readDatagram(packet.data(), packet.size(), &from, &port);
        // The size is tested first, so the header fields are read only from a packet that holds a
        // full header.
        if (size < kHeaderSize || qFromBigEndian<quint16>(packet.constData()) != kBindingSuccess
            || qFromBigEndian<quint32>(packet.constData() + 4) != kMagicCookie)
            continue;
        const QByteArray transaction = packet.mid(8, 12);
        for (Target &target : m_targets) {
            // Only the server asked, with the transaction it was given, counts.
            if (target.answered || target.transaction != transaction || target.port != port
                || !target.address.isEqual(from, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            // Marks the target so that a second answer, caused by the resend, does not add its URL
            // twice.
            target.answered = true;
            m_answered.append(target.url);
        }
    }
    // An open lookup or a single silent target keeps the probe waiting until the deadline.
    if (m_lookups == 0 && std::all_of(m_targets.begin(), m_targets.end(), [](const Target &t) { return t.answered; }))
        finish();
}

void StunProbe::finish()
{
    // Reached from the deadline, the last answer or the empty-list shortcut; whichever comes first
    // emits, the others return here.
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    m_resend.stop();
    // For URLs a, b, c where c answers first and then a, the result is c, a, b: silent servers
    // keep their given order and none is lost.
    QStringList ranked = m_answered;
    for (const QString &url : m_urls)
        if (!ranked.contains(url))
            ranked.append(url);
    qCDebug(lcWebrtc).noquote() << "STUN servers answering:"
                                << (m_answered.isEmpty() ? QStringLiteral("none")
                                                         : m_answered.join(QStringLiteral(", ")));
    Q_EMIT finished(ranked);
}

// The list is taken by value because the coroutine may outlive the caller's argument. The probe
// lives in the coroutine's frame, so it survives the wait and is destroyed with its socket and
// timers afterwards.
QCoro::Task<QStringList> StunProbe::rank(QStringList urls, std::chrono::milliseconds timeout)
{
    StunProbe probe;
    QStringList ranked = urls;
    // Connected before start: an empty list finishes on the next turn.
    auto finished = qCoro(&probe, &StunProbe::finished);
    probe.start(urls, timeout);
    const QStringList answer = co_await std::move(finished);
    ranked = answer;
    co_return ranked;
}

} // namespace velkari::webrtc
