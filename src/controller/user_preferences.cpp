/*
 * Keeps the user's choices as members and mirrors them as text into a key-value store. useStore
 * detaches the old store, passes what the new one holds through the ordinary setters, and attaches
 * it last, so loading emits change signals but writes nothing. After that a setter that sees a new
 * value assigns it, writes it and then emits. Whether to offer desktop notifications is derived
 * from the store pointer and two of the switches, so code that changes one of these takes the old
 * result first and hands it to announceOffer.
 */
#include "user_preferences.h"

#include <Qt>

namespace velkari {

namespace {

// Stored beside the session in the same store, under their own prefix.
constexpr const char *kDesktopNotifications = "preferences/desktopNotifications";
// The key strings are the persisted names: after renaming one, the value saved under the old name
// is no longer found and the preference falls back to its default.
constexpr const char *kCloseToTray = "preferences/closeToTray";
constexpr const char *kEnterToSend = "preferences/enterToSend";
constexpr const char *kKeepDrafts = "preferences/keepDrafts";
constexpr const char *kPushToTalk = "preferences/pushToTalk";
constexpr const char *kPushToTalkKey = "preferences/pushToTalkKey";
constexpr const char *kVoiceProcessing = "preferences/voiceProcessing";
constexpr const char *kInputDevice = "preferences/inputDevice";
constexpr const char *kOutputDevice = "preferences/outputDevice";
constexpr const char *kListPaneWidth = "preferences/listPaneWidth";
// Needed apart from the switch itself: declining while notifications are already off changes no
// switch value, so this key is the only stored trace of the answer.
constexpr const char *kDesktopNotificationsOffered = "preferences/desktopNotificationsOffered";

// readBool accepts exactly these two words, so both functions must change together.
QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// A value someone edited by hand into something else keeps the default.
bool readBool(const KeyValueStore &store, const char *key, bool fallback)
{
    // A missing key gives nullopt, which equals neither word and so ends at the fallback.
    const std::optional<QString> text = store.get(QString::fromLatin1(key));
    if (text == QStringLiteral("true"))
        return true;
    // Tested explicitly because the fallback may be true: for keepDrafts "false" gives false,
    // while "0" or "False" gives true.
    if (text == QStringLiteral("false"))
        return false;
    return fallback;
}

} // namespace

UserPreferences::UserPreferences(QObject *parent)
    : QObject(parent)
{
}

void UserPreferences::useStore(std::shared_ptr<KeyValueStore> store)
{
    // Taken before the reset, since the offer also depends on a store being attached.
    const bool offered = offerDesktopNotifications();
    // With no store attached, write does nothing and the offer reads false, so the setters below
    // cannot announce passing states of it.
    m_store.reset();
    // Without a new store the current values stay as they are; only the offer can change, from
    // true to false.
    if (!store) {
        announceOffer(offered);
        return;
    }
    const KeyValueStore &s = *store;
    // The fallbacks repeat the member defaults in the header and must agree with them. A key
    // missing from the new store resets its value to the default, even if an earlier store had set
    // it.
    setDesktopNotifications(readBool(s, kDesktopNotifications, false));
    setCloseToTray(readBool(s, kCloseToTray, false));
    setEnterToSend(readBool(s, kEnterToSend, false));
    setKeepDrafts(readBool(s, kKeepDrafts, true));
    setPushToTalk(readBool(s, kPushToTalk, false));
    bool keyOk = false;
    const int key = s.get(QString::fromLatin1(kPushToTalkKey)).value_or(QString()).toInt(&keyOk);
    // A missing, non-numeric, out-of-range, zero or negative entry gives the default key.
    setPushToTalkKey(keyOk && key > 0 ? key : defaultPushToTalkKey);
    setVoiceProcessing(readBool(s, kVoiceProcessing, true));
    setInputDevice(s.get(QString::fromLatin1(kInputDevice)).value_or(QString()));
    setOutputDevice(s.get(QString::fromLatin1(kOutputDevice)).value_or(QString()));
    bool widthOk = false;
    const int width = s.get(QString::fromLatin1(kListPaneWidth)).value_or(QString()).toInt(&widthOk);
    // "320" gives 320; "-5", "abc" or no entry gives 0, the width that means not dragged yet.
    setListPaneWidth(widthOk && width > 0 ? width : 0);
    setDesktopNotificationsOffered(readBool(s, kDesktopNotificationsOffered, false));
    // Only now: reading must not write the values back.
    m_store = std::move(store);
    // Compares the states before and after the whole load, giving at most one signal: going from
    // no store to an empty one turns the offer from false to true.
    announceOffer(offered);
}

void UserPreferences::announceOffer(bool before)
{
    if (offerDesktopNotifications() != before)
        emit offerDesktopNotificationsChanged();
}

void UserPreferences::answerDesktopNotificationsOffer(bool on)
{
    // An open offer closes with one signal either way: on true this call ends it and the next
    // leaves it false; on false this call returns early and the next one ends it.
    setDesktopNotifications(on);
    setDesktopNotificationsOffered(true);
}

void UserPreferences::write(const char *key, const QString &value)
{
    if (m_store)
        m_store->set(QString::fromLatin1(key), value);
}

// The equality check keeps a default out of the store until it is changed, and stops a signal
// handler that sets the same value from looping. The member is assigned before the signal, so
// handlers read the new value. toText is applied like a function: QString::number for integers, a
// plain QString copy for device identifiers.
#define VELKARI_PREFERENCE_SETTER(Setter, member, signal, key, type, toText)                                           \
    void UserPreferences::Setter(type value)                                                                           \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        write(key, toText(value));                                                                                     \
        emit signal();                                                                                                 \
    }

// The question is put while the switch is off and it was not asked; either changes that.
#define VELKARI_OFFER_SETTER(Setter, member, signal, key)                                                              \
    void UserPreferences::Setter(bool value)                                                                           \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        const bool offered = offerDesktopNotifications();                                                              \
        member = value;                                                                                                \
        write(key, boolText(value));                                                                                   \
        emit signal();                                                                                                 \
        announceOffer(offered);                                                                                        \
    }

// With a store attached and the question unanswered, switching notifications on turns the offer
// from true to false, and switching them off again brings it back; both announce it.
VELKARI_OFFER_SETTER(setDesktopNotifications, m_desktopNotifications, desktopNotificationsChanged,
                     kDesktopNotifications)
VELKARI_OFFER_SETTER(setDesktopNotificationsOffered, m_desktopNotificationsOffered, desktopNotificationsOfferedChanged,
                     kDesktopNotificationsOffered)

#undef VELKARI_OFFER_SETTER
VELKARI_PREFERENCE_SETTER(setCloseToTray, m_closeToTray, closeToTrayChanged, kCloseToTray, bool, boolText)
VELKARI_PREFERENCE_SETTER(setEnterToSend, m_enterToSend, enterToSendChanged, kEnterToSend, bool, boolText)
VELKARI_PREFERENCE_SETTER(setKeepDrafts, m_keepDrafts, keepDraftsChanged, kKeepDrafts, bool, boolText)
VELKARI_PREFERENCE_SETTER(setPushToTalk, m_pushToTalk, pushToTalkChanged, kPushToTalk, bool, boolText)
VELKARI_PREFERENCE_SETTER(setPushToTalkKey, m_pushToTalkKey, pushToTalkKeyChanged, kPushToTalkKey, int, QString::number)
VELKARI_PREFERENCE_SETTER(setVoiceProcessing, m_voiceProcessing, voiceProcessingChanged, kVoiceProcessing, bool,
                          boolText)
VELKARI_PREFERENCE_SETTER(setInputDevice, m_inputDevice, inputDeviceChanged, kInputDevice, const QString &, QString)
VELKARI_PREFERENCE_SETTER(setOutputDevice, m_outputDevice, outputDeviceChanged, kOutputDevice, const QString &, QString)
VELKARI_PREFERENCE_SETTER(setListPaneWidth, m_listPaneWidth, listPaneWidthChanged, kListPaneWidth, int, QString::number)

#undef VELKARI_PREFERENCE_SETTER

static_assert(UserPreferences::defaultPushToTalkKey == Qt::Key_F8);

} // namespace velkari
