// The answer envelope: a body in any encoding under any content type, and the
// status it came with ("STATUS CONTENT-TYPE\n" then the body); and the
// dashboard read from the same answer's bytes, which must match the general path.
#include "api/answer_tree.h"
#include "api/envelope.h"
#include "fuzz_input.h"
#include "models/api_exception.h"
#include "models/chat_dashboard.h"

#include <cstdlib>
#include <variant>

namespace {
// What a dashboard answer comes to: the record, or the failure's kind and message.
using Outcome = std::variant<velkari::ChatDashboard, QString, QString>;

template <typename Decode> Outcome outcomeOf(Decode decode)
{
    try {
        return Outcome(std::in_place_index<0>, decode());
    } catch (const velkari::ApiException &e) {
        return Outcome(std::in_place_index<1>, e.message());
    } catch (const velkari::ResponseFormatException &e) {
        return Outcome(std::in_place_index<2>, e.message());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [head, body] = velkari::fuzz::splitOnce(velkari::fuzz::bytesOf(data, size), '\n');
    const qsizetype space = head.indexOf(' ');
    const int status = (space < 0 ? head : head.left(space)).toInt();
    const QByteArray contentType = space < 0 ? QByteArray() : head.mid(space + 1);
    const QString text = velkari::decodeBody(body, contentType);
    (void)velkari::statusMessage(status);
    // The two declared ways to fail: text that is no JSON, and a refusal.
    try {
        (void)velkari::parseJsonText(text);
    } catch (const velkari::ResponseFormatException &) {
    }
    try {
        (void)velkari::decodeEnvelope(text, status);
    } catch (const velkari::ApiException &) {
    } catch (const velkari::ResponseFormatException &) {
    }
    // The dashboard read from the bytes must come out exactly as through the general path.
    const QByteArray answer = body; // lambdas cannot capture a structured binding
    const Outcome general = outcomeOf([&] {
        return velkari::ChatDashboard::fromJson(
            velkari::decodeAnswer(answer, contentType, status).data.value_or(QJsonValue()));
    });
    const Outcome fromBytes
        = outcomeOf([&] { return velkari::decodeRecordAnswer<velkari::ChatDashboard>(answer, contentType, status); });
    if (general != fromBytes)
        std::abort();
    return 0;
}
