#pragma once
#include <QString>
#include <QtGlobal>

namespace velkari::devserver {
class ServerCore;
void registerChatRoutes(ServerCore &core);
// A text message stored and announced exactly as POST messages does it, for
// tools that drive the server from inside (benchmarks); its id, 0 when refused.
qint64 postTextMessage(ServerCore &core, qint64 senderId, qint64 receiverId, const QString &content);
} // namespace velkari::devserver
