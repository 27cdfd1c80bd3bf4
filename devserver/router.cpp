/*
 * Keeps a list of routes and runs the first one that fits a request's path and method. Patterns
 * are split into segments when added, and dispatch compares them with the path one by one,
 * collecting placeholder values in order. Exceptions from authentication or the handler become
 * error replies.
 */
#include "router.h"

#include "database.h"
#include "messages.h"

#include <QDebug>

namespace velkari::devserver {

void Router::add(const char *methodAndPattern, Access access, Handler handler)
{
    const QString route = QString::fromLatin1(methodAndPattern);
    // "GET users/{id}" gives the method GET and the segments users and {id}.
    const qsizetype space = route.indexOf(QLatin1Char(' '));
    Route r;
    r.method = route.left(space).toLatin1();
    r.segments = route.mid(space + 1).split(QLatin1Char('/'));
    r.access = access;
    r.handler = std::move(handler);
    m_routes.append(std::move(r));
}

bool Router::match(const Route &route, const QStringList &segments, QStringList *params)
{
    if (route.segments.size() != segments.size())
        return false;
    params->clear();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &want = route.segments.at(i);
        const QString &got = segments.at(i);
        if (want == QLatin1String("{id}")) {
            bool ok = false;
            // Overflow, zero and negative numbers fail the match, so they end as an unknown route.
            // The value is written back in plain form: "007" reaches the handler as "7".
            const qint64 n = got.toLongLong(&ok);
            if (!ok || n <= 0 || got.startsWith(QLatin1Char('+')))
                return false;
            params->append(QString::number(n));
        } else if (want.startsWith(QLatin1Char('{'))) {
            if (got.isEmpty())
                return false;
            params->append(got);
        } else if (want != got) {
            return false;
        }
    }
    return true;
}

Reply Router::dispatch(Request &request) const
{
    const QStringList segments = request.path.split(QLatin1Char('/'));
    bool pathKnown = false;
    for (const auto &route : m_routes) {
        QStringList params;
        if (!match(route, segments, &params))
            continue;
        pathKnown = true;
        // Keeps looking, since a later route may have the same path with the right method; if none
        // has, pathKnown turns the 404 into a 405.
        if (route.method != request.method)
            continue;
        request.params = params;
        try {
            // Runs inside the try so that a refused sign-in becomes a reply as well.
            if (route.access == Access::Signed)
                request.user = m_auth(request);
            return route.handler(request);
        } catch (const HttpError &e) {
            return Reply::error(e.status, e.message);
        } catch (const std::exception &e) {
            qWarning().noquote() << "devserver: request failed:" << request.method << request.path << e.what();
            return Reply::error(500, msg::kServerError);
        }
    }
    Reply r = Reply::error(pathKnown ? 405 : 404, pathKnown ? msg::kBadMethod : msg::kNoRoute);
    return r;
}

} // namespace velkari::devserver
