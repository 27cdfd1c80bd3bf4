/*
 * Fills two device boxes and a voice-processing flag from one listing made on a worker thread.
 * refresh() starts it; the results come back to this object's thread, replace the cached lists and
 * raise the change signals. inputs() and outputs() join those lists with the remembered device ids
 * at each read, so a changed preference needs only a signal, not a new listing.
 */
#include "voice_settings_state.h"

#include "key_names.h"

#include <QThread>
#include <QVariantMap>
#include <memory>
#include <utility>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
QVariantMap entry(const QString &id, const QString &name)
{
    return {{u"id"_s, id}, {u"name"_s, name}};
}

// An empty remembered id stands for the default entry, so nothing is added for it. With devices a
// and b listed and c remembered, the result is the default, a, b and then c under the name for an
// absent device.
QVariantList choices(const QList<webrtc::AudioDevice> &devices, const QString &remembered)
{
    QVariantList out{entry(QString(), u"Sistem varsayılanı"_s)};
    bool present = remembered.isEmpty();
    for (const webrtc::AudioDevice &device : devices) {
        out.append(entry(device.id, device.name));
        present = present || device.id == remembered;
    }
    // Calls use the default while it is gone; the box still shows the choice.
    if (!present)
        out.append(entry(remembered, u"Bağlı olmayan aygıt"_s));
    return out;
}

// Shared by the worker and the finished handler, so it outlives whichever ends first.
struct Listed {
    QList<webrtc::AudioDevice> inputs;
    QList<webrtc::AudioDevice> outputs;
    bool processing = false;
};
} // namespace

VoiceSettingsState::VoiceSettingsState(QObject *parent)
    : QObject(parent)
{
}

void VoiceSettingsState::setPreferences(UserPreferences *preferences)
{
    if (preferences == m_preferences)
        return;
    // Without this, the earlier preferences object would go on raising signals here.
    for (const QMetaObject::Connection &connection : std::as_const(m_preferenceConnections))
        disconnect(connection);
    m_preferenceConnections.clear();
    m_preferences = preferences;
    if (preferences) {
        m_preferenceConnections << connect(preferences, &UserPreferences::inputDeviceChanged, this,
                                           &VoiceSettingsState::inputsChanged)
                                << connect(preferences, &UserPreferences::outputDeviceChanged, this,
                                           &VoiceSettingsState::outputsChanged);
    }
    emit preferencesChanged();
    emit inputsChanged();
    emit outputsChanged();
}

QVariantList VoiceSettingsState::inputs() const
{
    return choices(m_inputs, m_preferences ? m_preferences->inputDevice() : QString());
}

QVariantList VoiceSettingsState::outputs() const
{
    return choices(m_outputs, m_preferences ? m_preferences->outputDevice() : QString());
}

void VoiceSettingsState::refresh()
{
    if (m_listing)
        return;
    m_listing = true;
    emit listingChanged();
    auto listed = std::make_shared<Listed>();
    // Not parented: it must not die with this state while it runs.
    QThread *worker = QThread::create([listed] {
        listed->inputs = webrtc::listAudioDevices(webrtc::AudioDeviceKind::Microphone);
        listed->outputs = webrtc::listAudioDevices(webrtc::AudioDeviceKind::Speaker);
        listed->processing = webrtc::voiceProcessingAvailable();
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With this as the context, the handler runs on this object's thread after the worker has
    // written its results, and not at all once this object is gone.
    connect(worker, &QThread::finished, this, [this, listed] {
        m_inputs = listed->inputs;
        m_outputs = listed->outputs;
        m_listing = false;
        // The flag starts true, so a first result of false is signalled and a first true is not.
        const bool processingChanged = std::exchange(m_processing, listed->processing) != listed->processing;
        emit inputsChanged();
        emit outputsChanged();
        if (processingChanged)
            emit voiceProcessingAvailableChanged();
        emit listingChanged();
    });
    worker->start();
}

QString VoiceSettingsState::keyName(int key) const
{
    return keyDisplayName(key);
}

} // namespace velkari
