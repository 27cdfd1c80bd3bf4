#pragma once
// Command-line words: positional words and "--name value" options.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace velkari::cli {

// Bad command-line input; exits with the usage status.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class CliArgs {
public:
    // Every "--name" takes the next word as its value ("--name=value" also works).
    static CliArgs parse(const QStringList &words);

    const QStringList &positional() const { return m_positional; }
    QString word(int index, const char *what) const;
    std::optional<QString> optionalWord(int index) const;
    qint64 integer(int index, const char *what) const;
    std::optional<QString> option(const QString &name) const;
    std::optional<qint64> integerOption(const QString &name) const;
    QString requiredOption(const QString &name) const;
    // Fails on options the command does not know, so typos are not ignored.
    void allowOnly(const QStringList &names) const;
    bool has(const QString &name) const { return m_options.contains(name); }

private:
    QStringList m_positional;
    QMap<QString, QString> m_options;
};

} // namespace velkari::cli
