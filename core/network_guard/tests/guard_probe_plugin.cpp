// Loaded by guard_probe with dlopen after start-up: its connect must bind to
// the program's refusing one.
#include <sys/socket.h>

extern "C" __attribute__((visibility("default"))) int pellavo_probe_plugin_connect(int fd, const sockaddr* address,
                                                                                    socklen_t length)
{
    return ::connect(fd, address, length);
}
