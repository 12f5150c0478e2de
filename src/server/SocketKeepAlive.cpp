/*
 * Turns on TCP keep-alive for a socket descriptor and reports whether every option was accepted.
 */
#include "server/SocketKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

bool set(qintptr descriptor, int level, int option, int value)
{
    return setsockopt(int(descriptor), level, option, &value, sizeof value) == 0;
}

} // namespace

bool SocketKeepAlive::enable(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    bool ok = set(descriptor, SOL_SOCKET, SO_KEEPALIVE, 1);
    // set() stands left of && so that it still runs after an earlier refusal.
    ok = set(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, int(idle.count())) && ok;
    ok = set(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, int(interval.count())) && ok;
    ok = set(descriptor, IPPROTO_TCP, TCP_KEEPCNT, probes) && ok;
    // Counted in milliseconds, unlike the two times above.
    ok = set(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, int(unacknowledged.count())) && ok;
    return ok;
}
