#include "webrtc/detail/audio_fanout.h"
#include "webrtc/detail/audio_output.h"
#include "webrtc/detail/completion.h"
#include "webrtc/detail/pipeline.h"
#include "webrtc/detail/relay.h"

#include "webrtc/local_audio_stream.h"
#include "webrtc/webrtc_log.h"

#include <QRandomGenerator>

namespace velkari::webrtc {

LocalAudioStream::LocalAudioStream(QString id, QObject *parent)
    : QObject(parent)
    , id_(std::move(id))
    , fanout_(std::make_shared<detail::AudioFanout>())
    , relay_(detail::Relay::create(this))
    , m_ssrc(QRandomGenerator::global()->bounded(1u, 0xffffffffu))
{
}

LocalAudioStream::~LocalAudioStream()
{
    relay_->detach();
    stop();
}

void LocalAudioStream::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (valve_)
        g_object_set(valve_, "drop", gboolean(!enabled), nullptr);
    qCDebug(lcWebrtc).noquote() << id_ << (enabled ? "enabled" : "disabled");
    Q_EMIT enabledChanged(enabled);
}

QStringList LocalAudioStream::elementFactories() const
{
    return pipeline_ ? pipeline_->elementFactories() : QStringList();
}

void LocalAudioStream::stop()
{
    if (!pipeline_)
        return;
    valve_ = nullptr;
    pipeline_.reset();
    output_.reset();
    qCDebug(lcWebrtc).noquote() << id_ << "stopped";
}

void LocalAudioStream::onFirstAudio()
{
    if (opening_)
        opening_->succeed();
}

void LocalAudioStream::onPipelineError(const QString &error)
{
    if (opening_) {
        opening_->fail(error);
        return;
    }
    if (!pipeline_)
        return;
    qCWarning(lcWebrtc).noquote() << id_ << "capture failed:" << error;
    stop();
    Q_EMIT ended(error);
}

} // namespace velkari::webrtc
