#pragma once
// The server's cookies, kept as one request header.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velkari {

// Merges the Set-Cookie values of one response into a "name=value; …" header.
// A value may hold several cookies joined by commas (or by newlines, as Qt
// joins repeated Set-Cookie headers); a comma inside an Expires date is not a
// separator. Known cookies keep their place and take the new value; attributes
// are dropped. None when nothing is set.
std::optional<QString> mergeSetCookies(const std::optional<QString> &current, const QList<QByteArray> &setCookieValues);

} // namespace velkari
