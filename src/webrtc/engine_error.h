#pragma once
// The one exception type of the voice engine. Its text is English and meant for
// the debug log; the voice layer turns it into the user's message.
#include <QString>
#include <stdexcept>

namespace velkari::webrtc {

class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace velkari::webrtc
