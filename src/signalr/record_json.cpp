#include "signalr/record_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velkari::signalr {

namespace {

using Byte = unsigned char;

int hexValue(Byte c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence at `p` (its lead byte is 0x80 or above), refused where
// QJsonDocument refuses it too: overlong forms, surrogates, past U+10FFFF.
bool decodeUtf8(const Byte *&p, const Byte *end, char32_t *out)
{
    const Byte lead = *p;
    int extra = 0;
    Byte low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    if (end - p <= extra)
        return false;
    char32_t code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const Byte c = p[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return false;
        code = (code << 6) | (c & 0x3F);
    }
    p += extra + 1;
    *out = code;
    return true;
}

// The text of the string token [open, close] (both quotes included), or
// nothing for anything the standard does not allow: then QJsonDocument, which
// is more lenient, decides.
std::optional<QString> decodeString(const Byte *open, const Byte *close)
{
    // Every byte gives at most one UTF-16 unit (four-byte sequences give two).
    QString text(close - open - 1, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    qsizetype n = 0;
    const Byte *p = open + 1;
    while (p != close) {
        const Byte c = *p;
        if (c == '\\') {
            const Byte kind = p[1]; // the closing quote is never escaped, so p + 1 < close
            p += 2;
            switch (kind) {
            case '"':
            case '\\':
            case '/':
                units[n++] = kind;
                break;
            case 'b':
                units[n++] = 0x08;
                break;
            case 'f':
                units[n++] = 0x0C;
                break;
            case 'n':
                units[n++] = 0x0A;
                break;
            case 'r':
                units[n++] = 0x0D;
                break;
            case 't':
                units[n++] = 0x09;
                break;
            case 'u': {
                if (close - p < 4)
                    return std::nullopt;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(p[i]);
                    if (digit < 0)
                        return std::nullopt;
                    unit = unit * 16 + digit;
                }
                p += 4;
                // A lone surrogate stays as it is, as in QJsonDocument.
                units[n++] = char16_t(unit);
                break;
            }
            default:
                return std::nullopt;
            }
        } else if (c < 0x20) {
            return std::nullopt;
        } else if (c < 0x80) {
            units[n++] = c;
            ++p;
        } else {
            char32_t code = 0;
            if (!decodeUtf8(p, close, &code))
                return std::nullopt;
            if (code > 0xFFFF) {
                units[n++] = QChar::highSurrogate(code);
                units[n++] = QChar::lowSurrogate(code);
            } else {
                units[n++] = char16_t(code);
            }
        }
    }
    text.truncate(n);
    return text;
}

struct Rewrite {
    QByteArray text; // the record with "" in place of each decoded string
    QList<std::pair<qsizetype, QString>> strings; // index in "arguments", text
};

// Walks the record's structure (strings skipped whole, so brackets and commas
// inside them do not count). Gives nothing when there is nothing to decode,
// or when the record is not shaped so that the places are certain.
std::optional<Rewrite> rewrite(QByteArrayView record)
{
    const Byte *begin = reinterpret_cast<const Byte *>(record.data());
    const Byte *end = begin + record.size();
    Rewrite out;
    int depth = 0;
    bool expectKey = false;
    bool lastKeyIsArguments = false;
    int argumentsKeys = 0;
    bool inArguments = false;
    qsizetype index = 0;
    const Byte *copied = begin; // bytes before this are in out.text already
    for (const Byte *p = begin; p != end; ++p) {
        switch (*p) {
        case '"': {
            const Byte *open = p;
            bool escaped = false;
            ++p;
            while (p != end && *p != '"') {
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        break;
                }
                ++p;
            }
            if (p == end)
                return std::nullopt; // unterminated: QJsonDocument reports it
            if (depth == 1 && expectKey) {
                const std::optional<QString> key = decodeString(open, p);
                if (!key)
                    return std::nullopt;
                lastKeyIsArguments = *key == QLatin1StringView("arguments");
                if (lastKeyIsArguments && ++argumentsKeys > 1)
                    return std::nullopt; // which one counts is QJsonDocument's rule
            } else if (depth == 2 && inArguments && escaped) {
                std::optional<QString> text = decodeString(open, p);
                if (!text)
                    return std::nullopt;
                if (out.text.isEmpty())
                    out.text.reserve(record.size());
                out.text.append(reinterpret_cast<const char *>(copied), open - copied);
                out.text.append("\"\"");
                copied = p + 1;
                out.strings.append({index, std::move(*text)});
            }
            break;
        }
        case '{':
        case '[':
            ++depth;
            if (depth == 1)
                expectKey = *p == '{';
            else if (depth == 2 && *p == '[' && !expectKey && lastKeyIsArguments)
                inArguments = true;
            break;
        case '}':
        case ']':
            if (depth == 2)
                inArguments = false;
            --depth;
            break;
        case ',':
            if (depth == 1)
                expectKey = true;
            else if (depth == 2 && inArguments)
                ++index;
            break;
        case ':':
            if (depth == 1)
                expectKey = false;
            break;
        default:
            break;
        }
    }
    if (out.strings.isEmpty())
        return std::nullopt;
    out.text.append(reinterpret_cast<const char *>(copied), end - copied);
    return out;
}

} // namespace

QJsonDocument parseRecordJson(QByteArrayView record, QJsonParseError *error)
{
    QJsonParseError unused;
    if (!error)
        error = &unused;
    const QByteArray whole = QByteArray::fromRawData(record.data(), record.size());
    std::optional<Rewrite> rewritten = rewrite(record);
    if (!rewritten)
        return QJsonDocument::fromJson(whole, error);
    QJsonDocument document = QJsonDocument::fromJson(rewritten->text, error);
    if (error->error != QJsonParseError::NoError || !document.isObject())
        return QJsonDocument::fromJson(whole, error); // its error, at its offset
    QJsonObject object = document.object();
    document = QJsonDocument(); // the object alone holds the data: no copy below
    QJsonArray arguments = object.take(QLatin1StringView("arguments")).toArray();
    for (auto &[index, text] : rewritten->strings) {
        if (index >= arguments.size() || arguments.at(index) != QJsonValue(QString()))
            return QJsonDocument::fromJson(whole, error); // not where expected
        arguments.replace(index, QJsonValue(std::move(text)));
    }
    object.insert(QLatin1StringView("arguments"), arguments);
    return QJsonDocument(object);
}

} // namespace velkari::signalr
