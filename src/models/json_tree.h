#pragma once
// A read-only JSON tree over the answer's own UTF-8 bytes, for the answers that
// are too large to go through QJsonDocument (thousands of records): nothing is
// copied or converted until a reader asks for it, and the readers below give
// exactly what the QJsonValue readers give for the same text.
//
// It accepts only plain, strict JSON; anything it is not sure Qt reads the same
// way (a key with escapes, a control character in a text, an unusual number
// form, deep nesting) makes `parse` refuse, and the caller takes the general
// path, so every answer still decodes, and fails, as before.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <vector>

namespace velkari {

class JsonTree;
class JsonMap;

// One value of a tree; a default node is JSON null (and what `pick` gives for
// a key that is not there). Valid as long as its tree.
class JsonNode {
public:
    JsonNode() = default;

    bool isNull() const;
    // A tree holds no undefined values; here for readers written for QJsonValue too.
    bool isUndefined() const { return false; }
    bool isObject() const;
    bool isArray() const;

    // The same value as QJsonDocument would have made of it.
    QJsonValue toValue() const;

    // How many elements a list has (0 for anything else).
    int elementCount() const { return isArray() ? childCount() : 0; }
    // Elements of a list, or nothing.
    template <typename Visit> void forEachElement(Visit visit) const;
    // The value of `key` in an object (the last one, as Qt keeps), else null.
    JsonNode member(QLatin1StringView key) const;

private:
    friend class JsonTree;
    friend qint64 intOf(const JsonNode &);
    friend std::optional<QString> stringOf(const JsonNode &);
    friend bool boolOf(const JsonNode &, bool);
    friend JsonNode pick(const JsonMap &, std::initializer_list<QLatin1StringView>);
    friend class JsonMap;
    JsonNode(const JsonTree *tree, int index)
        : m_tree(tree)
        , m_index(index)
    {
    }
    JsonNode firstChild() const;
    JsonNode nextSibling() const;
    int childCount() const;

    const JsonTree *m_tree = nullptr;
    int m_index = -1;
};

class JsonTree {
public:
    // The tree of `text`, one value with white space around it; nullopt for
    // anything else or anything outside the plain form above.
    static std::optional<JsonTree> parse(const QByteArray &text);

    JsonNode root() const { return JsonNode(this, 0); }

    // Not copyable: nodes point at their tree.
    JsonTree(JsonTree &&) = default;
    JsonTree &operator=(JsonTree &&) = default;
    JsonTree(const JsonTree &) = delete;
    JsonTree &operator=(const JsonTree &) = delete;

private:
    friend class JsonNode;
    friend class JsonMap;
    friend class JsonTreeParser;
    friend qint64 intOf(const JsonNode &);
    friend std::optional<QString> stringOf(const JsonNode &);
    friend bool boolOf(const JsonNode &, bool);
    JsonTree() = default;

    enum class Kind : quint8 { Null, False, True, Number, String, Array, Object };
    struct Node {
        Kind kind;
        // A string without escapes, a number that is a plain small integer.
        bool plain;
        int begin; // a string's first byte inside the quotes; else the value's first byte
        int end; // one past the last such byte
        int next; // the index after this value's subtree
        int count; // elements of a list, members of an object (key and value nodes in pairs)
    };

    QString textOf(const Node &node) const;
    QJsonValue valueOf(const Node &node) const;

    QByteArray m_text;
    std::vector<Node> m_nodes;
};

template <typename Visit> void JsonNode::forEachElement(Visit visit) const
{
    if (!isArray())
        return;
    JsonNode child = firstChild();
    for (int i = childCount(); i > 0; --i, child = child.nextSibling())
        visit(child);
}

// An object's members laid out for repeated look-ups: a record reads a dozen
// fields from each object, and walking the tree for each costs more than
// decoding the rest.
class JsonMap {
public:
    explicit JsonMap(const JsonNode &object);
    // As JsonNode::member.
    JsonNode member(QLatin1StringView key) const;

private:
    struct Entry {
        const char *key;
        int size;
        int value;
    };
    static constexpr int kInline = 24;
    JsonNode m_object;
    const JsonTree *m_tree = nullptr;
    Entry m_entries[kInline];
    int m_count = 0;
    bool m_inline = true;
};

// The readers of json_readers.h, over tree nodes.
inline JsonMap asMap(const JsonNode &value)
{
    return JsonMap(value);
}

template <typename Record> QList<Record> asList(const JsonNode &value, Record (*build)(const JsonNode &))
{
    QList<Record> out;
    out.reserve(value.elementCount());
    value.forEachElement([&](const JsonNode &element) { out.append(build(element)); });
    return out;
}

JsonNode pick(const JsonMap &map, std::initializer_list<QLatin1StringView> keys);
inline JsonNode pick(const JsonMap &map, QLatin1StringView key)
{
    return pick(map, {key});
}
inline JsonNode pick(const JsonMap &map, QLatin1StringView a, QLatin1StringView b)
{
    return pick(map, {a, b});
}

qint64 intOf(const JsonNode &value);
std::optional<QString> stringOf(const JsonNode &value);
bool boolOf(const JsonNode &value, bool fallback = false);
std::optional<QDateTime> dateOf(const JsonNode &value);

} // namespace velkari
