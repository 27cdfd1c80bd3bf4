#pragma once
// Time-outs and limits of one hub connection. The defaults are the protocol's
// usual ones; tests shorten them.
#include <QtGlobal>
#include <chrono>

namespace velkari::signalr {

struct HubConnectionOptions {
    // The negotiation request as a whole.
    std::chrono::milliseconds negotiateTimeout{std::chrono::seconds(30)};
    // The WebSocket upgrade.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
    // From the handshake request to the server's answer.
    std::chrono::milliseconds handshakeTimeout{std::chrono::seconds(15)};
    // A ping goes out when nothing else was sent for this long.
    std::chrono::milliseconds keepAliveInterval{std::chrono::seconds(15)};
    // The connection closes when nothing arrived for this long.
    std::chrono::milliseconds serverTimeout{std::chrono::seconds(30)};
    // How long stop() waits for the server to acknowledge the close.
    std::chrono::milliseconds closeTimeout{std::chrono::seconds(2)};
    // Negotiation redirects followed before the start fails.
    int maxRedirects = 10;
    // Largest single record, and largest unfinished record kept across frames.
    qsizetype maxRecordSize = 1024 * 1024;
    // Largest WebSocket message (one message may hold many records).
    qsizetype maxMessageSize = 16 * 1024 * 1024;
};

} // namespace velkari::signalr
