/*
 * Decides whether an answer can be read straight from its bytes: answerTree checks status and
 * charset before parsing, then successData checks the envelope.
 */
#include "answer_tree.h"

#include "models/json_readers.h"

namespace velkari {

using namespace Qt::StringLiterals;

std::optional<JsonTree> answerTree(const QByteArray &body, const QByteArray &contentType, int status)
{
    if (status >= 400)
        return std::nullopt;
    // An undeclared charset is taken as UTF-8, and case is ignored.
    const QByteArray charset = declaredCharset(contentType);
    if (!charset.isEmpty() && charset.compare("utf-8", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return JsonTree::parse(body);
}

std::optional<JsonNode> successData(const JsonTree &tree)
{
    const JsonMap map = asMap(tree.root());
    if (!boolOf(pick(map, "success"_L1), true))
        return std::nullopt;
    return pick(map, "data"_L1);
}

} // namespace velkari
