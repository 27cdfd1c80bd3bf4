#pragma once
// UserPreferences: the choices a user makes on the "Ayarlar" section of the
// profile page. Every default keeps the client's standard behaviour; each
// change is written to the store at once. Without a store (tests, the
// command-line client) the values live in memory only.
#include <QObject>
#include <QString>
#include <memory>

#include "api/key_value_store.h"

namespace velkari {

class UserPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool desktopNotifications READ desktopNotifications WRITE setDesktopNotifications NOTIFY
                   desktopNotificationsChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY closeToTrayChanged)
    Q_PROPERTY(bool enterToSend READ enterToSend WRITE setEnterToSend NOTIFY enterToSendChanged)
    // A conversation's unsent text and file wait in its composer until the user is back (for the session).
    // On by default: leaving a conversation must not lose what was typed. A stored "false" is a user's
    // own choice (only turning the switch off after it was on writes one), so it stays off.
    Q_PROPERTY(bool keepDrafts READ keepDrafts WRITE setKeepDrafts NOTIFY keepDraftsChanged)
    Q_PROPERTY(bool pushToTalk READ pushToTalk WRITE setPushToTalk NOTIFY pushToTalkChanged)
    // A Qt::Key; the key held to open the microphone while push to talk is on.
    Q_PROPERTY(int pushToTalkKey READ pushToTalkKey WRITE setPushToTalkKey NOTIFY pushToTalkKeyChanged)
    // Echo cancellation, noise suppression and gain control where the engine has them.
    Q_PROPERTY(bool voiceProcessing READ voiceProcessing WRITE setVoiceProcessing NOTIFY voiceProcessingChanged)
    // Device identifiers; "" is the system's default device.
    Q_PROPERTY(QString inputDevice READ inputDevice WRITE setInputDevice NOTIFY inputDeviceChanged)
    Q_PROPERTY(QString outputDevice READ outputDevice WRITE setOutputDevice NOTIFY outputDeviceChanged)
    // Whether "Masaüstü bildirimleri açılsın mı?" was asked on this machine; it is asked once.
    Q_PROPERTY(bool desktopNotificationsOffered READ desktopNotificationsOffered WRITE setDesktopNotificationsOffered
                   NOTIFY desktopNotificationsOfferedChanged)
    // Ask it now (after a sign-in): not asked yet, notifications still off, and a store to remember the answer in
    // (without one it would be asked at every start).
    Q_PROPERTY(bool offerDesktopNotifications READ offerDesktopNotifications NOTIFY offerDesktopNotificationsChanged)
    // The conversation list's width beside an open conversation, in logical pixels; 0 until the user drags it.
    Q_PROPERTY(int listPaneWidth READ listPaneWidth WRITE setListPaneWidth NOTIFY listPaneWidthChanged)

public:
    explicit UserPreferences(QObject *parent = nullptr);

    // Reads every value from `store` (defaults where it holds none or junk)
    // and writes later changes there. Emits the signals of changed values.
    void useStore(std::shared_ptr<KeyValueStore> store);

    bool desktopNotifications() const { return m_desktopNotifications; }
    bool closeToTray() const { return m_closeToTray; }
    bool enterToSend() const { return m_enterToSend; }
    bool keepDrafts() const { return m_keepDrafts; }
    bool pushToTalk() const { return m_pushToTalk; }
    int pushToTalkKey() const { return m_pushToTalkKey; }
    bool voiceProcessing() const { return m_voiceProcessing; }
    QString inputDevice() const { return m_inputDevice; }
    QString outputDevice() const { return m_outputDevice; }
    int listPaneWidth() const { return m_listPaneWidth; }
    bool desktopNotificationsOffered() const { return m_desktopNotificationsOffered; }
    bool offerDesktopNotifications() const
    {
        return m_store && !m_desktopNotificationsOffered && !m_desktopNotifications;
    }
    // The user's answer to the question: remembered, and notifications as they chose.
    Q_INVOKABLE void answerDesktopNotificationsOffer(bool on);

    void setDesktopNotifications(bool on);
    void setCloseToTray(bool on);
    void setEnterToSend(bool on);
    void setKeepDrafts(bool on);
    void setPushToTalk(bool on);
    void setPushToTalkKey(int key);
    void setVoiceProcessing(bool on);
    void setInputDevice(const QString &id);
    void setOutputDevice(const QString &id);
    void setListPaneWidth(int width);
    void setDesktopNotificationsOffered(bool offered);

    static constexpr int defaultPushToTalkKey = 0x01000037; // Qt::Key_F8

signals:
    void desktopNotificationsChanged();
    void closeToTrayChanged();
    void enterToSendChanged();
    void keepDraftsChanged();
    void pushToTalkChanged();
    void pushToTalkKeyChanged();
    void voiceProcessingChanged();
    void inputDeviceChanged();
    void outputDeviceChanged();
    void listPaneWidthChanged();
    void desktopNotificationsOfferedChanged();
    void offerDesktopNotificationsChanged();

private:
    void write(const char *key, const QString &value);
    void announceOffer(bool before);

    std::shared_ptr<KeyValueStore> m_store;
    bool m_desktopNotifications = false;
    bool m_closeToTray = false;
    bool m_enterToSend = false;
    bool m_keepDrafts = true;
    bool m_pushToTalk = false;
    int m_pushToTalkKey = defaultPushToTalkKey;
    bool m_voiceProcessing = true;
    QString m_inputDevice;
    QString m_outputDevice;
    int m_listPaneWidth = 0;
    bool m_desktopNotificationsOffered = false;
};

} // namespace velkari
