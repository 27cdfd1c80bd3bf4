/*
 * Defines the logging category lcWebrtc, which logging rules address as "velkari.webrtc".
 */
#include "webrtc/webrtc_log.h"

Q_LOGGING_CATEGORY(lcWebrtc, "velkari.webrtc")
