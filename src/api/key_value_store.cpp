/*
 * Two stores of texts by key, one over QSettings and one over a hash in memory that ends with the
 * object. In both, a missing key reads as none, and setting a known key replaces its value.
 */
#include "key_value_store.h"

namespace velkari {

SettingsKeyValueStore::SettingsKeyValueStore()
    : m_settings(std::make_unique<QSettings>())
{
}

SettingsKeyValueStore::SettingsKeyValueStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

std::optional<QString> SettingsKeyValueStore::get(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // Tests for a missing key, not for an empty text: a stored empty text is still returned.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsKeyValueStore::set(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync(); // a crash right after sign-in must not lose the session
}

void SettingsKeyValueStore::remove(const QString &key)
{
    m_settings->remove(key);
    // Written out at once, as in set(), so a removed entry doesn't come back after a crash.
    m_settings->sync();
}

std::optional<QString> MemoryKeyValueStore::get(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it.value();
}

void MemoryKeyValueStore::set(const QString &key, const QString &value)
{
    m_entries.insert(key, value);
}

void MemoryKeyValueStore::remove(const QString &key)
{
    m_entries.remove(key);
}

} // namespace velkari
