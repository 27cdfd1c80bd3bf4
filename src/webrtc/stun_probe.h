#pragma once
// Which configured STUN servers answer. webrtcbin takes one STUN server, so a
// call asks each of them once, all at the same time, and gives webrtcbin one
// that answered: a server that is down then costs a few hundred milliseconds
// at the start of the call instead of the call.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <QCoroTask>
#include <chrono>
#include <memory>

namespace velkari::webrtc {

class StunProbe : public QObject {
    Q_OBJECT
public:
    explicit StunProbe(QObject *parent = nullptr);

    // Sends a Binding Request to every "stun:" URL of `urls` (names resolved
    // first) and, after `timeout` or once every server answered, emits
    // finished() with `urls` reordered: those that answered, fastest first,
    // then the others in their order. Call once.
    void start(const QStringList &urls, std::chrono::milliseconds timeout);

    bool done() const { return m_done; }

    // The same as a task; never throws.
    static QCoro::Task<QStringList> rank(QStringList urls, std::chrono::milliseconds timeout);

Q_SIGNALS:
    void finished(const QStringList &ranked);

private:
    struct Target {
        QString url;
        QHostAddress address;
        quint16 port = 0;
        QByteArray transaction;
        bool answered = false;
    };
    void send(Target &target);
    void readAnswers();
    void finish();

    QStringList m_urls;
    QList<Target> m_targets;
    QStringList m_answered;
    int m_lookups = 0;
    bool m_done = false;
    QUdpSocket m_socket;
    QTimer m_deadline;
    QTimer m_resend;
};

} // namespace velkari::webrtc
