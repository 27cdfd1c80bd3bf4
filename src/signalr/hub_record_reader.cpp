/*
 * Reads the common hub messages straight from the record's bytes, without a JSON document of the
 * whole record. A cursor walks through the record, each known field goes into its slot, and the
 * slots are then turned into an invocation, a completion or a ping. Whatever is unusual, from an
 * unknown key to a fractional number, gives nothing instead of an error, and parseHubMessage()
 * then decodes the record the general way. The rule to keep is that a message given here equals
 * the one the general way would give; in doubt, the code has to give up.
 */
#include "signalr/hub_record_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <cstring>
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
    // These bounds apply to the second byte alone; later ones take 0x80 to 0xBF. E0 80 and F0 80
    // would begin overlong forms, ED A0 a surrogate, and F4 90 lies past U+10FFFF, so those four
    // leads narrow the range.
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
    // The mask keeps the lead's share of the code: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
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
    // The writes through this pointer rely on the size chosen above; truncate() at the end cuts
    // off what escapes and multi-byte sequences left over.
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
            // U+1F600 arrives as four bytes and leaves as the two units D83D and DE00.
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

// Lists and objects nested deeper than this are left to the general decoder,
// which has a nesting limit of its own.
constexpr int kMaxNesting = 64;

// A field whose value must be a text: absent, null, or the text.
struct TextField {
    bool null = false;
    QString text;
};

// A cursor over one record, whose bytes have to outlive the reader. A read that fails may leave
// the cursor in the middle of a value, so the caller must then give up the whole record. take()
// can be used to try: without a match it skips just white space.
class PlainReader {
public:
    explicit PlainReader(QByteArrayView record)
        : m_p(reinterpret_cast<const Byte *>(record.data()))
        , m_end(m_p + record.size())
    {
    }

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    // Consumes `c` when it comes next.
    bool take(Byte c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    std::optional<QString> string()
    {
        skipSpace();
        if (m_p == m_end || *m_p != '"')
            return std::nullopt;
        const Byte *open = m_p;
        if (!skipString())
            return std::nullopt;
        return decodeString(open, m_p++);
    }

    // Only what QJsonDocument certainly stores as the same whole number.
    std::optional<qint64> integer()
    {
        skipSpace();
        const bool negative = m_p != m_end && *m_p == '-';
        if (negative)
            ++m_p;
        const Byte *digits = m_p;
        qint64 value = 0;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            value = value * 10 + (*m_p++ - '0');
        const qsizetype count = m_p - digits;
        // A missing digit, leading zeros ("007") and "-0" are refused. At most 15 digits are
        // accepted, since a double holds whole numbers exactly up to 2^53, a number of 16 digits.
        if (count == 0 || count > 15 || (*digits == '0' && (count > 1 || negative)))
            return std::nullopt;
        // "1.0" and "1e3" are valid JSON but go to the general decoder. Other text after the
        // digits is not looked at here: in 12x the caller finds the x where a comma or bracket
        // should be.
        if (m_p != m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            return std::nullopt;
        return negative ? -value : value;
    }

    std::optional<TextField> textOrNull()
    {
        skipSpace();
        TextField field;
        if (literal("null")) {
            field.null = true;
            return field;
        }
        std::optional<QString> text = string();
        if (!text)
            return std::nullopt;
        field.text = std::move(*text);
        return field;
    }

    std::optional<QJsonValue> value()
    {
        skipSpace();
        if (m_p == m_end)
            return std::nullopt;
        switch (*m_p) {
        case '"': {
            std::optional<QString> text = string();
            if (!text)
                return std::nullopt;
            return QJsonValue(std::move(*text));
        }
        case 't':
            return literal("true") ? std::optional(QJsonValue(true)) : std::nullopt;
        case 'f':
            return literal("false") ? std::optional(QJsonValue(false)) : std::nullopt;
        case 'n':
            return literal("null") ? std::optional(QJsonValue(QJsonValue::Null)) : std::nullopt;
        case '[':
        case '{':
            return nested();
        default: {
            const std::optional<qint64> number = integer();
            if (!number)
                return std::nullopt;
            return QJsonValue(*number);
        }
        }
    }

    std::optional<HubArguments> arguments()
    {
        if (!take('['))
            return std::nullopt;
        HubArguments out;
        // The empty list is handled apart, as the loop below needs an element in each round; thus
        // [1,] fails, because no value starts at the closing bracket.
        if (take(']'))
            return out;
        do {
            // A text goes in as the string it was decoded into, not through a QJsonValue.
            skipSpace();
            if (m_p != m_end && *m_p == '"') {
                std::optional<QString> text = string();
                if (!text)
                    return std::nullopt;
                out.append(HubArgument(std::move(*text)));
                // In a do-while loop this jumps to the condition, so the comma after the text is
                // still taken.
                continue;
            }
            const std::optional<QJsonValue> element = value();
            if (!element)
                return std::nullopt;
            out.append(HubArgument(*element));
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return out;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // What follows the word is not checked: with nullx the cursor stops at the x, and the caller's
    // next take() fails.
    bool literal(const char *word)
    {
        const qsizetype size = qsizetype(std::strlen(word));
        if (m_end - m_p < size || std::memcmp(m_p, word, size) != 0)
            return false;
        m_p += size;
        return true;
    }

    // From an opening quote to its closing one (left at it).
    bool skipString()
    {
        ++m_p;
        while (m_p != m_end && *m_p != '"') {
            // Steps onto the escaped character, which the line after passes over, so the inner
            // quote in "a\"b" does not end the string.
            if (*m_p == '\\' && ++m_p == m_end)
                return false;
            ++m_p;
        }
        return m_p != m_end;
    }

    // A list or object inside the record: QJsonDocument reads it from its own
    // bytes, which it does as it would inside the whole record.
    std::optional<QJsonValue> nested()
    {
        const Byte *open = m_p;
        // Both kinds of bracket share one depth and strings are skipped, so in [{"a":"]"}] it goes
        // 1, 2, 1, 0. Mismatched pairs such as [} get through this scan and are refused by
        // QJsonDocument below.
        int depth = 0;
        do {
            switch (*m_p) {
            case '"':
                if (!skipString())
                    return std::nullopt;
                break;
            case '[':
            case '{':
                if (++depth > kMaxNesting)
                    return std::nullopt;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
            }
            ++m_p;
        } while (depth > 0 && m_p != m_end);
        if (depth > 0)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(reinterpret_cast<const char *>(open), m_p - open), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }

    const Byte *m_p;
    const Byte *m_end;
};

// An empty slot means that the key did not occur; a null in a text field does fill its slot, with
// the null flag set.
struct Fields {
    std::optional<qint64> type;
    std::optional<TextField> target;
    std::optional<TextField> invocationId;
    std::optional<TextField> error;
    std::optional<HubArguments> arguments;
    std::optional<QJsonValue> result;
};

// Stores a field read once; a second one, or one that could not be read, fails.
template <typename T> bool once(std::optional<T> *slot, std::optional<T> read)
{
    // Which of two equal keys counts is thus left to QJsonDocument.
    if (*slot || !read)
        return false;
    *slot = std::move(read);
    return true;
}

bool readField(PlainReader &in, const QString &key, Fields *fields)
{
    if (key == QLatin1StringView("type"))
        return once(&fields->type, in.integer());
    if (key == QLatin1StringView("target"))
        return once(&fields->target, in.textOrNull());
    if (key == QLatin1StringView("invocationId"))
        return once(&fields->invocationId, in.textOrNull());
    if (key == QLatin1StringView("arguments"))
        return once(&fields->arguments, in.arguments());
    if (key == QLatin1StringView("result"))
        return once(&fields->result, in.value());
    if (key == QLatin1StringView("error"))
        return once(&fields->error, in.textOrNull());
    // An unknown key is not skipped but ends the plain reading, so a record with, say,
    // allowReconnect goes to the general decoder.
    return false;
}

std::optional<Fields> readFields(QByteArrayView record)
{
    PlainReader in(record);
    Fields fields;
    if (!in.take('{'))
        return std::nullopt;
    if (!in.take('}')) {
        do {
            const std::optional<QString> key = in.string();
            // The order is that of the text: key, colon, value. A comma before the closing brace
            // fails here, because no string follows it.
            if (!key || !in.take(':') || !readField(in, *key, &fields))
                return std::nullopt;
        } while (in.take(','));
        if (!in.take('}'))
            return std::nullopt;
    }
    // Anything but white space after the closing brace, such as a second object, makes the whole
    // record fail.
    if (!in.atEnd())
        return std::nullopt;
    return fields;
}

bool isText(const std::optional<TextField> &field)
{
    return field && !field->null;
}

} // namespace

std::optional<HubMessage> readPlainHubMessage(QByteArrayView record)
{
    std::optional<Fields> fields = readFields(record);
    if (!fields || !fields->type)
        return std::nullopt;
    HubMessage message;
    switch (*fields->type) {
    case int(MessageType::Invocation):
        // A null, missing or empty target is left to the general decoder, which words the reason.
        if (!isText(fields->target) || fields->target->text.isEmpty())
            return std::nullopt;
        message.type = MessageType::Invocation;
        message.target = std::move(fields->target->text);
        if (isText(fields->invocationId))
            message.invocationId = std::move(fields->invocationId->text);
        if (fields->arguments)
            message.arguments = std::move(*fields->arguments);
        return message;
    case int(MessageType::Completion):
        if (!isText(fields->invocationId))
            return std::nullopt;
        message.type = MessageType::Completion;
        message.invocationId = std::move(fields->invocationId->text);
        // As in readCompletion(), an error wins over a result, and a null error counts as none.
        if (isText(fields->error))
            message.error = std::move(fields->error->text);
        else if (fields->result)
            message.result = std::move(*fields->result);
        return message;
    case int(MessageType::Ping):
        message.type = MessageType::Ping;
        return message;
    // The remaining types, even valid ones such as Close, are left to the general decoder, which
    // also reports unknown numbers.
    default:
        return std::nullopt;
    }
}

} // namespace velkari::signalr
