// Refuses every network connection of the process and records each attempt.
//
// The refusing definitions of connect, sendto, sendmsg, sendmmsg and the name
// lookups live in the same object file as NetworkGuard::install, so a program
// that calls install links them; they are exported (see pellavo_network_guard
// in CMakeLists.txt) so libraries loaded later with dlopen bind to them too.
// They refuse from the moment the executable is loaded, on every thread.
// A raw syscall(SYS_connect, ...) bypasses them (README, "Offline").
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace pellavo::core {

enum class NetworkAttempt { httpClient, socket };

// "httpClient" / "socket".
[[nodiscard]] const char* networkAttemptName(NetworkAttempt attempt);

// An I/O error (ECONNREFUSED), so code that handles I/O failures handles it.
class NetworkRefusedException : public std::system_error {
public:
    explicit NetworkRefusedException(NetworkAttempt attempt);
    [[nodiscard]] NetworkAttempt attempt() const { return m_attempt; }
    // "NetworkRefusedException: o Pellavo não abre conexões de rede (httpClient)"
    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }

private:
    NetworkAttempt m_attempt;
    std::string m_text;
};

class NetworkGuard {
public:
    // The first line of main. Marks the guard installed; a second call keeps
    // everything. Refusing does not wait for it.
    static void install();
    [[nodiscard]] static bool installed();
    // Called by our own places that would fetch a URL, before any library sees
    // it: records the attempt, writes the debug line and throws.
    [[noreturn]] static void refuse(NetworkAttempt attempt);
    // The recorded attempts in order (the first 4,096 of them).
    [[nodiscard]] static std::vector<NetworkAttempt> attempts();
};

} // namespace pellavo::core
