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
// are dropped. None when nothing is set. Each byte of a value becomes one
// character (Latin-1), so the header goes back out byte for byte with
// toLatin1(): a cookie value is bytes, not UTF-8 text.
std::optional<QString> mergeSetCookies(const std::optional<QString> &current, const QList<QByteArray> &setCookieValues);

} // namespace velkari
