/*
 * Splits command words into positional words and an option map, then hands them out through typed
 * getters. Bad or missing input is thrown as UsageError, both while parsing and in the getters, so
 * a command can read its arguments without checking each one.
 */
#include "cli_args.h"

namespace velkari::cli {

namespace {
qint64 parseInteger(const QString &text, const QString &what)
{
    bool ok = false;
    // Base 10 only; text that is empty or beyond 64 bits fails like any other non-number.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw UsageError(what + QStringLiteral(" must be an integer: ") + text);
    return value;
}
} // namespace

CliArgs CliArgs::parse(const QStringList &words)
{
    CliArgs out;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // A bare "--" and words with a single dash, such as "-5", count as positional.
        if (word.startsWith(QLatin1String("--")) && word.size() > 2) {
            const qsizetype eq = word.indexOf(QLatin1Char('='));
            if (eq > 0) {
                // For "--limit=20" eq is 7, so the name is the 5 characters from index 2 and the
                // value is "20". Splitting at the first "=" lets the value contain more of them.
                out.m_options.insert(word.mid(2, eq - 2), word.mid(eq + 1));
            } else {
                if (i + 1 >= words.size())
                    throw UsageError(QStringLiteral("option %1 needs a value").arg(word));
                // The next word is taken whatever it looks like, even if it starts with "--". A
                // repeated option keeps its last value.
                out.m_options.insert(word.mid(2), words.at(++i));
            }
        } else {
            out.m_positional.append(word);
        }
    }
    return out;
}

QString CliArgs::word(int index, const char *what) const
{
    // Only the upper bound is checked; callers pass an index of zero or more.
    if (index >= m_positional.size())
        throw UsageError(QStringLiteral("missing %1").arg(QLatin1String(what)));
    return m_positional.at(index);
}

std::optional<QString> CliArgs::optionalWord(int index) const
{
    if (index >= m_positional.size())
        return std::nullopt;
    return m_positional.at(index);
}

qint64 CliArgs::integer(int index, const char *what) const
{
    return parseInteger(word(index, what), QLatin1String(what));
}

std::optional<QString> CliArgs::option(const QString &name) const
{
    const auto it = m_options.constFind(name);
    if (it == m_options.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<qint64> CliArgs::integerOption(const QString &name) const
{
    const auto value = option(name);
    if (!value)
        return std::nullopt;
    // An absent option gives nullopt, but one with a malformed number throws.
    return parseInteger(*value, QStringLiteral("--") + name);
}

QString CliArgs::requiredOption(const QString &name) const
{
    const auto value = option(name);
    if (!value)
        throw UsageError(QStringLiteral("missing option --%1").arg(name));
    return *value;
}

void CliArgs::allowOnly(const QStringList &names) const
{
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        if (!names.contains(it.key()))
            throw UsageError(QStringLiteral("unknown option --%1").arg(it.key()));
}

} // namespace velkari::cli
