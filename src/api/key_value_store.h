#pragma once
// The persistent store of texts behind the session.
#include <QHash>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace velkari {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<QString> get(const QString &key) const = 0;
    virtual void set(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// The platform's per-user settings store (the registry on Windows).
class SettingsKeyValueStore final : public KeyValueStore {
public:
    // Uses QSettings() of the application's organisation and name.
    SettingsKeyValueStore();
    // A store in its own INI file (the command-line client's profile).
    explicit SettingsKeyValueStore(const QString &iniFile);

    std::optional<QString> get(const QString &key) const override;
    void set(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<QString> get(const QString &key) const override;
    void set(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    QHash<QString, QString> entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
};

} // namespace velkari
