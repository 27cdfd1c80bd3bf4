#pragma once
// The caller's hold on one request while it runs: how much of its body has
// gone out, and a way to abort it. One control serves every attempt of the
// request (the retry after a token refresh counts from zero again).
#include <QMetaObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

class QNetworkReply;

namespace velkari {

class RequestControl {
public:
    // Bytes of the body written so far and the body's size (> 0).
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    explicit RequestControl(UploadProgress onUpload = {});
    ~RequestControl();
    RequestControl(const RequestControl &) = delete;
    RequestControl &operator=(const RequestControl &) = delete;

    // Aborts the reply in flight, and no later attempt is sent; the awaiting
    // caller gets RequestAborted. The reply may end inside this call, so the
    // caller keeps its own reference to the control until it returns. An
    // answer that arrived before this call stands.
    void abort();
    bool aborted() const { return m_aborted; }

    // For the pipeline: the reply of the current attempt.
    void attach(QNetworkReply *reply);

private:
    UploadProgress m_onUpload;
    bool m_aborted = false;
    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_progress;
};

} // namespace velkari
