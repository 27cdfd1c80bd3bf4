/*
 * Ties one caller's progress callback and abort flag to whichever reply is current; attach() moves
 * the connection from the previous reply to the new one.
 */
#include "request_control.h"

#include <QNetworkReply>

namespace velkari {

RequestControl::RequestControl(UploadProgress onUpload)
    : m_onUpload(std::move(onUpload))
{
}

RequestControl::~RequestControl()
{
    QObject::disconnect(m_progress);
}

void RequestControl::attach(QNetworkReply *reply)
{
    QObject::disconnect(m_progress);
    m_reply = reply;
    if (!reply || !m_onUpload)
        return;
    // Qt reports (0, 0) for a body that never went out; only real counts pass.
    m_progress = QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64 sent, qint64 total) {
        if (total > 0 && sent >= 0)
            m_onUpload(sent, total);
    });
}

void RequestControl::abort()
{
    if (m_aborted)
        return;
    // Set before the reply is aborted, since abort() emits finished() synchronously and handlers
    // may already ask aborted().
    m_aborted = true;
    const QPointer<QNetworkReply> reply = m_reply;
    if (reply && !reply->isFinished())
        reply->abort();
}

} // namespace velkari
