#pragma once
// The voice part of the "Ayarlar" section: the system's microphones and
// speakers for its two boxes, whether voice processing exists here, and key
// names for the push-to-talk button. The devices are listed on a worker
// thread when the view asks (when the section is shown), so the page never
// waits for the sound system.
#include "controller/user_preferences.h"
#include "webrtc/audio_devices.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velkari {

class VoiceSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkari::UserPreferences *preferences READ preferences WRITE setPreferences NOTIFY preferencesChanged)
    // [{id, name}]: "Sistem varsayılanı" (id "") first, then the devices; a
    // remembered device that is not plugged in stays choosable at the end.
    Q_PROPERTY(QVariantList inputs READ inputs NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY outputsChanged)
    Q_PROPERTY(bool listing READ listing NOTIFY listingChanged)
    // Known with the first listing (GStreamer's start may take a moment); true until then.
    Q_PROPERTY(bool voiceProcessingAvailable READ voiceProcessingAvailable NOTIFY voiceProcessingAvailableChanged)

public:
    explicit VoiceSettingsState(QObject *parent = nullptr);

    UserPreferences *preferences() const { return m_preferences; }
    void setPreferences(UserPreferences *preferences);
    QVariantList inputs() const;
    QVariantList outputs() const;
    bool listing() const { return m_listing; }
    bool voiceProcessingAvailable() const { return m_processing; }

    // Lists the devices again, off the GUI thread; `listing` until done.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString keyName(int key) const;

signals:
    void preferencesChanged();
    void inputsChanged();
    void outputsChanged();
    void listingChanged();
    void voiceProcessingAvailableChanged();

private:
    QPointer<UserPreferences> m_preferences;
    QList<QMetaObject::Connection> m_preferenceConnections;
    QList<webrtc::AudioDevice> m_inputs;
    QList<webrtc::AudioDevice> m_outputs;
    bool m_listing = false;
    bool m_processing = true;
};

} // namespace velkari
