#pragma once
// Maps "METHOD path/{id}/{code}" patterns below /api/mobile/ to handlers.
// {id} takes a positive decimal integer, any other {name} one non-empty segment.
#include "http_types.h"

#include <QList>
#include <functional>

namespace velkari::devserver {

enum class Access { Public, Signed };

class Router {
public:
    using Handler = std::function<Reply(Request &)>;
    using Authenticator = std::function<AuthUser(const Request &)>;

    void setAuthenticator(Authenticator auth) { m_auth = std::move(auth); }
    void add(const char *methodAndPattern, Access access, Handler handler);
    // Finds the route, authenticates when it is signed, runs it; every failure
    // becomes an envelope (HttpError: its status; anything else: 500).
    Reply dispatch(Request &request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Access access;
        Handler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QStringList *params);

    QList<Route> m_routes;
    Authenticator m_auth;
};

} // namespace velkari::devserver
