#include "store_thread.h"

namespace velkari {

StoreThread::StoreThread()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("velkari-store"));
    m_context->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

StoreThread::~StoreThread()
{
    // Queued behind the work already asked for, which still reaches the disk.
    QMetaObject::invokeMethod(
        m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
    delete m_context;
}

} // namespace velkari
