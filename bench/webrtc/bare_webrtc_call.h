#pragma once

#include <memory>
#include <vector>

// A call between webrtcbins in this process made of plain GStreamer elements,
// with nothing of ours in the media path once audio flows: the least any
// webrtcbin call costs, to hold the engine's figures against. Each participant
// is one pipeline: a tone, optional voice processing, one Opus encoder whose
// packets a tee hands to one webrtcbin per peer, and every received stream
// decoded into one clocked sink (through a mixer when there are several).
class BareWebrtcCall {
public:
    // Builds and negotiates a full mesh; throws std::runtime_error.
    BareWebrtcCall(int participants, bool processing);
    ~BareWebrtcCall();
    BareWebrtcCall(const BareWebrtcCall &) = delete;
    BareWebrtcCall &operator=(const BareWebrtcCall &) = delete;

    // Every participant has decoded a second of each peer's tone and played it.
    bool audioFlows() const;

    struct Participant;
    struct Link;

private:
    std::vector<std::unique_ptr<Participant>> participants_;
};
