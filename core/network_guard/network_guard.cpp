/*
 * Defines the C library's connect, send and name lookup functions for the process, and refuses
 * calls that name an IPv4 or IPv6 destination or would resolve a host name. A refusal goes through
 * record, which notes it in a fixed log and writes a line to standard error, and then reports
 * failure in the way that function's callers expect. Other calls go on to the library's own
 * function, which next finds and caches. NetworkGuard::refuse uses the same log but throws, and
 * attempts reads the log back. The installed flag is only reported; no refusal depends on it.
 */
#include "core/network_guard/network_guard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pellavo::core {
namespace {

// Recording may happen inside any C library call on any thread (even one
// holding the allocator's lock), so it claims a slot with one atomic add and
// allocates and locks nothing.
constexpr std::size_t kLogCapacity = 4096;
// Zero means that nothing is stored yet, so values are kept one higher than the enum: httpClient
// (0) as 1 and socket (1) as 2.
std::atomic<std::uint8_t> g_log[kLogCapacity];
std::atomic<std::size_t> g_logCount{0};
std::atomic<bool> g_installed{false};

void record(NetworkAttempt attempt)
{
    // fetch_add returns the old count, so two threads get different slots. The count runs on past
    // the capacity: attempt 4,097 gets slot 4096, which is not stored, but its line is still
    // written.
    const std::size_t slot = g_logCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot < kLogCapacity)
        g_log[slot].store(static_cast<std::uint8_t>(attempt) + 1, std::memory_order_release);
    // write(2): no stdio buffer, no allocation.
    static constexpr char head[] = "rede: conexão recusada pelo guarda (";
    const char* name = networkAttemptName(attempt);
    // The copies below have no bounds check, so the text must fit: 37 bytes of head (the "ã" takes
    // two), at most 10 of name and 2 of ending make 49.
    char line[96];
    std::size_t n = 0;
    for (const char* p = head; *p; ++p)
        line[n++] = *p;
    for (const char* p = name; *p; ++p)
        line[n++] = *p;
    line[n++] = ')';
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, n);
}

bool isInternet(const sockaddr* address, socklen_t length)
{
    // A null address, as sendto takes on a connected socket, counts as not internet, and so does
    // one too short to hold a family.
    if (!address || length < sizeof(sa_family_t))
        return false;
    return address->sa_family == AF_INET || address->sa_family == AF_INET6;
}

int refuseSocket()
{
    record(NetworkAttempt::socket);
    // Set after record, whose own write may change errno.
    errno = ECONNREFUSED;
    return -1;
}

// The C library's own function, looked up once.
template <typename Fn>
Fn next(std::atomic<void*>& cache, const char* name)
{
    void* fn = cache.load(std::memory_order_acquire);
    if (!fn) {
        // RTLD_NEXT skips the definitions in this file; a default lookup could find them again and
        // recurse without end. Two threads may both get here on the first call, but they store the
        // same pointer.
        fn = ::dlsym(RTLD_NEXT, name);
        cache.store(fn, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(fn);
}

// A numeric address needs no lookup; anything else would send the name out.
bool isNumericHost(const char* node)
{
    if (!node)
        return true;
    unsigned char buffer[sizeof(in6_addr)];
    if (::inet_pton(AF_INET, node, buffer) == 1 || ::inet_pton(AF_INET6, node, buffer) == 1)
        return true;
    // "fe80::1%eth0": the scope names an interface, not a host.
    const char* percent = std::strchr(node, '%');
    // At most 63 characters may stand before the percent sign, leaving room for the terminator.
    // For "fe80::1%eth0" 7 are copied and the zero goes to index 7.
    if (!percent || percent - node >= 64)
        return false;
    char address[64];
    std::memcpy(address, node, static_cast<std::size_t>(percent - node));
    address[percent - node] = '\0';
    return ::inet_pton(AF_INET6, address, buffer) == 1;
}

// Constant-initialised, so they are ready even for calls that libraries make before main.
std::atomic<void*> g_connect{nullptr}, g_sendto{nullptr}, g_sendmsg{nullptr}, g_sendmmsg{nullptr},
    g_getaddrinfo{nullptr}, g_gethostbyname{nullptr}, g_gethostbyname2{nullptr};

} // namespace

const char* networkAttemptName(NetworkAttempt attempt)
{
    return attempt == NetworkAttempt::httpClient ? "httpClient" : "socket";
}

// The base carries the error code that handlers compare. The text is built here because what() is
// noexcept and returns a pointer that has to last as long as the exception.
NetworkRefusedException::NetworkRefusedException(NetworkAttempt attempt)
    : std::system_error(std::make_error_code(std::errc::connection_refused),
                        std::string("rede: ") + networkAttemptName(attempt))
    , m_attempt(attempt)
    , m_text(std::string("NetworkRefusedException: o Pellavo não abre conexões de rede (")
             + networkAttemptName(attempt) + ")")
{
}

void NetworkGuard::install()
{
    g_installed.store(true, std::memory_order_release);
}

bool NetworkGuard::installed()
{
    return g_installed.load(std::memory_order_acquire);
}

void NetworkGuard::refuse(NetworkAttempt attempt)
{
    // Recorded before the throw, so the attempt stays in the log even when a caller swallows the
    // exception.
    record(attempt);
    throw NetworkRefusedException(attempt);
}

std::vector<NetworkAttempt> NetworkGuard::attempts()
{
    // The counter may be higher than the number of slots: after 5,000 attempts, 4,096 are read.
    const std::size_t count = std::min(g_logCount.load(std::memory_order_acquire), kLogCapacity);
    std::vector<NetworkAttempt> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A slot claimed by a thread that has not stored it yet is not reported.
        const std::uint8_t value = g_log[i].load(std::memory_order_acquire);
        if (value)
            out.push_back(static_cast<NetworkAttempt>(value - 1));
    }
    return out;
}

} // namespace pellavo::core

using pellavo::core::NetworkAttempt;
using pellavo::core::g_connect;
using pellavo::core::g_getaddrinfo;
using pellavo::core::g_gethostbyname;
using pellavo::core::g_gethostbyname2;
using pellavo::core::g_sendmmsg;
using pellavo::core::g_sendmsg;
using pellavo::core::g_sendto;
using pellavo::core::isInternet;
using pellavo::core::isNumericHost;
using pellavo::core::next;
using pellavo::core::record;
using pellavo::core::refuseSocket;

// Every other family (AF_UNIX: X11, D-Bus, our local sockets) goes to the C library.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    if (isInternet(address, length))
        return refuseSocket();
    return next<int (*)(int, const sockaddr*, socklen_t)>(g_connect, "connect")(fd, address, length);
}

extern "C" ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address,
                          socklen_t length)
{
    // A datagram needs no connect beforehand, so its destination has to be checked here.
    if (isInternet(address, length))
        return refuseSocket();
    return next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>(g_sendto, "sendto")(
        fd, data, size, flags, address, length);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    if (message && isInternet(static_cast<const sockaddr*>(message->msg_name), message->msg_namelen))
        return refuseSocket();
    return next<ssize_t (*)(int, const msghdr*, int)>(g_sendmsg, "sendmsg")(fd, message, flags);
}

extern "C" int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags)
{
    // The whole batch is checked before anything is sent. If the second of three messages has an
    // IPv4 destination, none goes out, the result is -1 and one attempt is recorded.
    for (unsigned int i = 0; messages && i < count; ++i) {
        const msghdr& header = messages[i].msg_hdr;
        if (isInternet(static_cast<const sockaddr*>(header.msg_name), header.msg_namelen))
            return refuseSocket();
    }
    return next<int (*)(int, mmsghdr*, unsigned int, int)>(g_sendmmsg, "sendmmsg")(fd, messages, count, flags);
}

// The resolver sends its queries through internal calls that the definitions
// above never see, and the query alone gives the name away.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (!isNumericHost(node)) {
        record(NetworkAttempt::socket);
        // getaddrinfo reports through its return value, and EAI_FAIL is a permanent failure,
        // unlike EAI_AGAIN, which invites a retry.
        return EAI_FAIL;
    }
    const auto real = next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>(g_getaddrinfo,
                                                                                          "getaddrinfo");
    // Without a node only the service is resolved, so the caller's hints pass unchanged.
    if (!node)
        return real(node, service, hints, result);
    addrinfo numeric{};
    // Null hints stand for these two flags in the GNU C library; a zeroed structure alone would
    // change the result.
    if (hints)
        numeric = *hints;
    else
        numeric.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG;
    // Makes the library refuse a lookup by itself, should it read the address differently from
    // isNumericHost.
    numeric.ai_flags |= AI_NUMERICHOST;
    return real(node, service, &numeric, result);
}

extern "C" hostent* gethostbyname(const char* name)
{
    // Unlike in getaddrinfo, a null name is refused here. The failure is told through h_errno, not
    // errno.
    if (!name || !isNumericHost(name)) {
        record(NetworkAttempt::socket);
        h_errno = NO_RECOVERY;
        return nullptr;
    }
    return next<hostent* (*)(const char*)>(g_gethostbyname, "gethostbyname")(name);
}

extern "C" hostent* gethostbyname2(const char* name, int family)
{
    if (!name || !isNumericHost(name)) {
        record(NetworkAttempt::socket);
        h_errno = NO_RECOVERY;
        return nullptr;
    }
    return next<hostent* (*)(const char*, int)>(g_gethostbyname2, "gethostbyname2")(name, family);
}
