#pragma once
// Internals shared by the files of HubConnection.
#include "signalr/deferred.h"
#include "signalr/hub_connection.h"

#include <exception>
#include <functional>
#include <optional>

namespace velkari::signalr {

// One run of start(): lives as long as start() or the connection refers to it.
struct HubConnection::Attempt {
    // Rejects the step start() is waiting for, when the attempt ends early.
    std::function<void(std::exception_ptr)> cancelStep;
    // Settled by the server's handshake answer.
    detail::Deferred<void> handshake;
    // Why the attempt ended before start() returned.
    std::optional<QString> failure;
    // start() has returned: from now on a close is reported by closed().
    bool started = false;
};

} // namespace velkari::signalr
