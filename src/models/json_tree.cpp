/*
 * Parses JSON into a flat vector of nodes that hold only byte offsets into the text, then reads
 * fields from it on demand. JsonTree::parse runs a recursive-descent parser that appends each
 * value before its children and links it to whatever follows its subtree. A JsonNode is a tree
 * pointer plus an index, and JsonMap caches the keys of one object for repeated look-ups. The
 * readers at the end convert the common kinds straight from the bytes and hand the others to the
 * QJsonValue readers. Parsing settles all syntax, so later code relies on valid escapes and
 * numbers without checking again.
 */
#include "json_tree.h"

#include "json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>
#include <limits>

namespace velkari {

namespace {
// Far below Qt's own limit, so nothing deep enough to matter gets here.
constexpr int kMaxDepth = 128;
// Integers of at most this many digits are read here; longer ones go through Qt.
constexpr int kPlainDigits = 15;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a non-hex character. The parser tests for that, so textOf can combine the digits
// unchecked.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What Qt makes of one value's text, or Undefined when it refuses it.
QJsonValue qtValueOf(const char *begin, qsizetype size)
{
    // The brackets let a bare number go through the document parser, and the size test makes sure
    // the text held exactly one value.
    QByteArray wrapped;
    wrapped.reserve(size + 2);
    wrapped.append('[').append(begin, size).append(']');
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}
} // namespace

// Walks m_at once over the tree's bytes. A reader that succeeds leaves m_at just past its value;
// one that fails returns false, which travels up and refuses the whole text, so half-built nodes
// are never used.
class JsonTreeParser {
public:
    explicit JsonTreeParser(JsonTree &tree)
        : m_tree(tree)
        , m_at(tree.m_text.constData())
        , m_end(m_at + tree.m_text.size())
        , m_start(tree.m_text.constData())
    {
    }

    bool run()
    {
        skipSpace();
        if (!value(0))
            return false;
        // Anything but white space after the single top value refuses the text.
        skipSpace();
        return m_at == m_end;
    }

private:
    using Kind = JsonTree::Kind;

    // The cast cannot overflow, since parse turns away texts whose size does not fit below the int
    // maximum.
    int offset(const char *at) const { return static_cast<int>(at - m_start); }

    void skipSpace()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }

    // Returns an index, not a reference, because adding children may move the vector's storage.
    // The new node's next is not usable until close.
    std::size_t add(Kind kind, bool plain, const char *begin, const char *end)
    {
        m_tree.m_nodes.push_back(JsonTree::Node{kind, plain, offset(begin), offset(end), 0, 0});
        return m_tree.m_nodes.size() - 1;
    }

    // Must run after the whole subtree is added and before the next sibling. In [1,[2,3],4] the
    // nodes are outer 0, 1 at 1, inner 2, 2 at 3, 3 at 4 and 4 at 5; the inner list closes when
    // five nodes exist, so its next is 5, the node of 4.
    void close(std::size_t index) { m_tree.m_nodes[index].next = static_cast<int>(m_tree.m_nodes.size()); }

    bool value(int depth)
    {
        if (m_at >= m_end)
            return false;
        switch (*m_at) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(false);
        case 't':
            return literal("true", Kind::True);
        case 'f':
            return literal("false", Kind::False);
        case 'n':
            return literal("null", Kind::Null);
        // An unexpected character ends here too, and number refuses it for lack of a digit.
        default:
            return number();
        }
    }

    bool literal(const char *word, Kind kind)
    {
        const std::size_t size = std::strlen(word);
        // The length is tested first so that memcmp never reads past the end. A longer word such
        // as "trueish" passes here but fails at the caller, which expects a separator, a closer or
        // the end.
        if (static_cast<std::size_t>(m_end - m_at) < size || std::memcmp(m_at, word, size) != 0)
            return false;
        close(add(kind, true, m_at, m_at + size));
        m_at += size;
        return true;
    }

    // Strict JSON numbers only; small integers are read here, the rest by Qt,
    // which must accept them now so that reading them later cannot fail.
    bool number()
    {
        const char *begin = m_at;
        const char *p = m_at;
        if (p < m_end && *p == '-')
            ++p;
        const char *digits = p;
        if (p >= m_end || !isDigit(*p))
            return false;
        // A leading zero stands alone: "012" stops after the 0, and the caller then refuses the 1.
        if (*p == '0')
            ++p;
        else
            while (p < m_end && isDigit(*p))
                ++p;
        const int integerDigits = static_cast<int>(p - digits);
        // A minus before a zero is not plain, because reading "-0" as an integer would lose the
        // sign.
        bool plain = *begin != '-' || *digits != '0';
        if (p < m_end && *p == '.') {
            plain = false;
            ++p;
            if (p >= m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            plain = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        // Fifteen digits always fit in a qint64, so plain numbers can later be converted without
        // an overflow check.
        plain = plain && integerDigits <= kPlainDigits;
        if (!plain && qtValueOf(begin, p - begin).isUndefined())
            return false;
        close(add(Kind::Number, plain, begin, p));
        m_at = p;
        return true;
    }

    // A text; a key must be plain (compared byte by byte with field names).
    // Escapes must be valid; control characters are left to the general path.
    bool string(bool key)
    {
        // The node covers only the bytes between the quotes, so begin is already past the opening
        // one.
        const char *begin = ++m_at;
        bool plain = true;
        bool wide = false;
        for (;;) {
            // The casts matter where char is signed: bytes from 0x80 up would otherwise be
            // negative and look like control characters.
            while (m_at < m_end && static_cast<unsigned char>(*m_at) >= 0x20 && *m_at != '"' && *m_at != '\\') {
                wide = wide || static_cast<unsigned char>(*m_at) >= 0x80;
                ++m_at;
            }
            if (m_at >= m_end || static_cast<unsigned char>(*m_at) < 0x20)
                return false;
            if (*m_at == '"')
                break;
            // Look-ups compare raw key bytes, so an escaped spelling of a key would never match
            // its name.
            if (key)
                return false;
            plain = false;
            ++m_at;
            if (m_at >= m_end)
                return false;
            if (*m_at == 'u') {
                // Five bytes are needed: the u itself and four hex digits.
                if (m_end - m_at < 5)
                    return false;
                for (int i = 1; i <= 4; ++i)
                    if (hexValue(m_at[i]) < 0)
                        return false;
                m_at += 5;
            } else if (std::strchr("\"\\/bfnrt", *m_at) != nullptr && *m_at != '\0') {
                // strchr also finds the terminating zero of its list, which is why the condition
                // rules that byte out.
                ++m_at;
            } else {
                return false;
            }
        }
        // Broken UTF-8 and byte order marks decode differently in pieces than
        // in the whole answer; such texts take the general path.
        if (wide) {
            const QByteArrayView bytes(begin, m_at - begin);
            if (!bytes.isValidUtf8() || bytes.contains(QByteArrayView("\xEF\xBB\xBF")))
                return false;
        }
        close(add(Kind::String, plain, begin, m_at));
        ++m_at;
        return true;
    }

    bool array(int depth)
    {
        return sequence(Kind::Array, ']', depth, [this, depth] { return value(depth); });
    }

    // Each member adds a key node and then its value's nodes. A key has no children, so its next
    // is the index of its value, and the value's next is the following key.
    bool object(int depth)
    {
        return sequence(Kind::Object, '}', depth, [this, depth] {
            if (m_at >= m_end || *m_at != '"' || !string(true))
                return false;
            skipSpace();
            if (m_at >= m_end || *m_at != ':')
                return false;
            ++m_at;
            skipSpace();
            return value(depth);
        });
    }

    // A list or an object: `entry` reads one element or member, separated by commas up to `closer`.
    template <typename Entry> bool sequence(Kind kind, char closer, int depth, Entry entry)
    {
        // Every level uses stack through recursion. The outermost container has depth 1, so 128
        // nested levels pass and the next one is refused.
        if (depth > kMaxDepth)
            return false;
        const std::size_t index = add(kind, false, m_at, m_at);
        ++m_at;
        skipSpace();
        int count = 0;
        // Only here may the closer come without an entry before it; after a comma an entry must
        // follow, so "[1,]" is refused.
        if (m_at < m_end && *m_at == closer) {
            ++m_at;
        } else {
            for (;;) {
                if (!entry())
                    return false;
                ++count;
                skipSpace();
                if (m_at < m_end && *m_at == ',') {
                    ++m_at;
                    skipSpace();
                    continue;
                }
                if (m_at < m_end && *m_at == closer) {
                    ++m_at;
                    break;
                }
                return false;
            }
        }
        // The reference is taken only now, since the entries may have moved the vector's storage.
        // The end and the count were unknown when the node was added.
        JsonTree::Node &node = m_tree.m_nodes[index];
        node.end = offset(m_at);
        node.count = count;
        close(index);
        return true;
    }

    JsonTree &m_tree;
    // The next unread byte; every read through it is guarded by m_end.
    const char *m_at;
    const char *m_end;
    const char *m_start;
};

std::optional<JsonTree> JsonTree::parse(const QByteArray &text)
{
    // Offsets are ints; an answer of 2 GB is not read here.
    if (text.size() >= std::numeric_limits<int>::max())
        return std::nullopt;
    JsonTree tree;
    // Must be set before the parser is built, as its constructor takes pointers into this array.
    tree.m_text = text;
    // About one value per ten bytes in record lists; one reservation instead of regrowing.
    tree.m_nodes.reserve(static_cast<std::size_t>(text.size() / 10 + 16));
    if (!JsonTreeParser(tree).run())
        return std::nullopt;
    // Moving the tree out is fine because its own nodes hold offsets and indexes. A JsonNode holds
    // the tree's address, so take root() only once the tree is in its final place.
    return tree;
}

QString JsonTree::textOf(const Node &node) const
{
    const char *begin = m_text.constData() + node.begin;
    const char *end = m_text.constData() + node.end;
    // Without escapes the bytes are the text itself, and one decoding is enough.
    if (node.plain)
        return QString::fromUtf8(begin, end - begin);
    // Runs between escapes are decoded as the whole answer would be (they end
    // at ASCII bytes, so a broken sequence is replaced the same way).
    QString out;
    // Enough for any result, as UTF-8 never has fewer bytes than the UTF-16 form has units.
    out.reserve(end - begin);
    const char *run = begin;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\\')
            continue;
        out.append(QString::fromUtf8(run, p - run));
        // Steps onto the escape letter, which the parser has made sure exists. Skipping it also
        // keeps the second backslash of an escaped backslash from starting another escape.
        ++p;
        switch (*p) {
        case 'b':
            out.append(QChar(u'\b'));
            break;
        case 'f':
            out.append(QChar(u'\f'));
            break;
        case 'n':
            out.append(QChar(u'\n'));
            break;
        case 'r':
            out.append(QChar(u'\r'));
            break;
        case 't':
            out.append(QChar(u'\t'));
            break;
        case 'u': {
            // One UTF-16 unit, a lone surrogate included, as Qt keeps it.
            const int unit = (hexValue(p[1]) << 12) | (hexValue(p[2]) << 8) | (hexValue(p[3]) << 4) | hexValue(p[4]);
            // A character outside the basic plane arrives as two such escapes, whose units end up
            // side by side as a surrogate pair.
            out.append(QChar(static_cast<char16_t>(unit)));
            p += 4;
            break;
        }
        default: // '"', '\\', '/'
            out.append(QLatin1Char(*p));
            break;
        }
        run = p + 1;
    }
    out.append(QString::fromUtf8(run, end - run));
    return out;
}

QJsonValue JsonTree::valueOf(const Node &node) const
{
    switch (node.kind) {
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::False:
        return QJsonValue(false);
    case Kind::True:
        return QJsonValue(true);
    case Kind::String:
        return QJsonValue(textOf(node));
    case Kind::Number:
        // Other numbers leave the switch and are read by Qt, as lists and objects are, so
        // converting a container parses its whole text again.
        if (node.plain)
            return QJsonValue(QByteArrayView(m_text.constData() + node.begin, node.end - node.begin).toLongLong());
        break;
    case Kind::Array:
    case Kind::Object:
        break;
    }
    return qtValueOf(m_text.constData() + node.begin, node.end - node.begin);
}

bool JsonNode::isNull() const
{
    // A default node, which stands for an absent key, counts as null as well.
    return !m_tree || m_tree->m_nodes[m_index].kind == JsonTree::Kind::Null;
}

bool JsonNode::isObject() const
{
    return m_tree && m_tree->m_nodes[m_index].kind == JsonTree::Kind::Object;
}

bool JsonNode::isArray() const
{
    return m_tree && m_tree->m_nodes[m_index].kind == JsonTree::Kind::Array;
}

QJsonValue JsonNode::toValue() const
{
    return m_tree ? m_tree->valueOf(m_tree->m_nodes[m_index]) : QJsonValue(QJsonValue::Null);
}

JsonNode JsonNode::firstChild() const
{
    // Children directly follow their parent. The index is meaningful only if childCount is above
    // 0, and for an object it is the first key.
    return JsonNode(m_tree, m_index + 1);
}

JsonNode JsonNode::nextSibling() const
{
    // Skips the whole subtree of this node. After the last child the result may lie past the end
    // of the nodes, so callers count children instead of testing for an end.
    return JsonNode(m_tree, m_tree->m_nodes[m_index].next);
}

int JsonNode::childCount() const
{
    // For an object this counts members, not nodes, so each step of a walk must pass both a key
    // and its value.
    return m_tree ? m_tree->m_nodes[m_index].count : 0;
}

JsonNode JsonNode::member(QLatin1StringView key) const
{
    if (!isObject())
        return JsonNode();
    const char *text = m_tree->m_text.constData();
    const std::vector<JsonTree::Node> &nodes = m_tree->m_nodes;
    const int size = static_cast<int>(key.size());
    if (size == 0)
        return JsonNode();
    const char first = key.data()[0];
    int found = -1;
    int name = m_index + 1;
    // The loop does not stop at a match, so the last of repeated keys wins: {"a":1,"a":2} gives 2
    // for "a".
    for (int i = childCount(); i > 0; --i) {
        const JsonTree::Node &keyNode = nodes[name];
        const int value = keyNode.next;
        // Length and first byte settle almost every key without a call.
        if (keyNode.end - keyNode.begin == size && text[keyNode.begin] == first
            && std::memcmp(text + keyNode.begin, key.data(), static_cast<std::size_t>(size)) == 0)
            found = value;
        name = nodes[value].next;
    }
    return found < 0 ? JsonNode() : JsonNode(m_tree, found);
}

JsonMap::JsonMap(const JsonNode &object)
{
    // Anything but an object leaves m_tree null, and every look-up then gives a default node.
    if (!object.isObject())
        return;
    m_object = object;
    m_tree = object.m_tree;
    const std::vector<JsonTree::Node> &nodes = m_tree->m_nodes;
    const int count = object.childCount();
    // Objects with more than kInline members are not laid out; member then walks the tree for each
    // look-up.
    if (count > kInline) {
        m_inline = false;
        return;
    }
    const char *text = m_tree->m_text.constData();
    int name = object.m_index + 1;
    for (int i = 0; i < count; ++i) {
        const JsonTree::Node &keyNode = nodes[name];
        // The key points into the tree's text, so a map must not outlive its tree. The key's next
        // is the index of its value.
        m_entries[i] = Entry{text + keyNode.begin, keyNode.end - keyNode.begin, keyNode.next};
        name = nodes[keyNode.next].next;
    }
    m_count = count;
}

JsonNode JsonMap::member(QLatin1StringView key) const
{
    if (!m_tree)
        return JsonNode();
    if (!m_inline)
        return m_object.member(key);
    const int size = static_cast<int>(key.size());
    // From the end: the last of repeated keys is the one Qt keeps.
    for (int i = m_count - 1; i >= 0; --i) {
        const Entry &entry = m_entries[i];
        if (entry.size == size && std::memcmp(entry.key, key.data(), static_cast<std::size_t>(size)) == 0)
            return JsonNode(m_tree, entry.value);
    }
    return JsonNode();
}

JsonNode pick(const JsonMap &map, std::initializer_list<QLatin1StringView> keys)
{
    // The names are tried in the order given, so an earlier one wins wherever it stands in the
    // object.
    for (QLatin1StringView key : keys) {
        const JsonNode found = map.member(key);
        // A key that is there wins even with null; `member` gives a default
        // node only when it is absent.
        if (found.m_tree)
            return found;
    }
    return JsonNode();
}

qint64 intOf(const JsonNode &value)
{
    if (!value.m_tree)
        return 0;
    const JsonTree::Node &node = value.m_tree->m_nodes[value.m_index];
    // The result matches the general reader's, without building a QJsonValue.
    if (node.kind == JsonTree::Kind::Number && node.plain)
        return QByteArrayView(value.m_tree->m_text.constData() + node.begin, node.end - node.begin).toLongLong();
    if (node.kind == JsonTree::Kind::Null)
        return 0;
    // Fractions, large numbers, digit strings and the remaining kinds follow the QJsonValue rules,
    // so "42" still gives 42.
    return intOf(value.toValue());
}

std::optional<QString> stringOf(const JsonNode &value)
{
    if (!value.m_tree)
        return std::nullopt;
    const JsonTree::Node &node = value.m_tree->m_nodes[value.m_index];
    if (node.kind == JsonTree::Kind::String) {
        QString text = value.m_tree->textOf(node);
        // An empty text is reported as absent, as the QJsonValue reader does.
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    if (node.kind == JsonTree::Kind::Null)
        return std::nullopt;
    // Numbers, booleans and containers get their text form from the general reader.
    return stringOf(value.toValue());
}

bool boolOf(const JsonNode &value, bool fallback)
{
    if (!value.m_tree)
        return fallback;
    switch (value.m_tree->m_nodes[value.m_index].kind) {
    case JsonTree::Kind::True:
        return true;
    case JsonTree::Kind::False:
        return false;
    case JsonTree::Kind::Null:
        return fallback;
    // Numbers and texts such as "true" are judged by the general reader, which also gets the
    // fallback.
    default:
        return boolOf(value.toValue(), fallback);
    }
}

std::optional<QDateTime> dateOf(const JsonNode &value)
{
    // Both date readers end in dateOfText, so a text gives the same local time whichever way it
    // was parsed.
    return dateOfText(stringOf(value));
}

} // namespace velkari
