#pragma once
// One asynchronous engine step that a coroutine waits for: finished once, with
// an error text or with an optional GStreamer reply structure. It lives in the
// waiting coroutine's frame; GStreamer threads reach it only through its relay.
#include "webrtc/detail/relay.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

typedef struct _GstStructure GstStructure;
typedef struct _GstPromise GstPromise;

namespace velkari::webrtc::detail {

class Completion : public QObject {
    Q_OBJECT
public:
    explicit Completion(std::chrono::milliseconds timeout, QString what);
    ~Completion() override;

    const std::shared_ptr<Relay> &relay() const { return m_relay; }
    bool isFinished() const { return m_finished; }
    const QString &error() const { return m_error; }
    GstStructure *reply() const { return m_reply; }

    // GUI thread.
    void succeed(GstStructure *reply = nullptr); // takes the structure
    void fail(const QString &error);
    // Finishes with an error on a later turn of the event loop, so that a
    // waiter never resumes inside the caller (for example a destructor).
    void failLater(const QString &error);

    // A promise whose answer finishes this completion (reply copied, "error" field → failure).
    GstPromise *makePromise();

Q_SIGNALS:
    void finished();

private:
    std::shared_ptr<Relay> m_relay;
    QTimer m_timer;
    QString m_what;
    QString m_error;
    GstStructure *m_reply = nullptr;
    bool m_finished = false;
};

} // namespace velkari::webrtc::detail
