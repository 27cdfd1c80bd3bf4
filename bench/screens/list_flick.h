#pragma once
// Moves a ListView through its whole content, one step per frame, and returns
// the frames shown meanwhile. Each step asks for the next frame only once the
// previous one is on screen, as a finger or a wheel would, so a slow frame
// shows up as a long gap.
#include "frame_probe.h"

class QQuickItem;

namespace velkari::bench {

enum class FlickDirection { Down, Up };

// `frames` steps from one end of `list` to the other (a ListView).
QList<FrameProbe::Frame> flickThrough(QQuickItem *list, FrameProbe &probe, int frames, FlickDirection direction);

// The row in the middle of the view (a check that a flick went the whole way;
// the top edge may fall on a margin or a header).
int middleRow(QQuickItem *list);

} // namespace velkari::bench
