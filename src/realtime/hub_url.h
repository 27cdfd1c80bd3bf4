#pragma once
// The hub URL the API hands out, with this client's platform in its query.
#include <QString>

namespace velkari::realtime {

// Sets "clientPlatform" to "windows" in the URL's query: in place when the
// parameter is there, else appended; every other part stays as it was. A text
// that does not parse as a URL comes back unchanged.
QString hubUrlWithPlatform(const QString &url);

} // namespace velkari::realtime
