// The lock that keeps one editor process per user: "instance.lock" in the data
// folder, held for the life of the process.
//
// flock on a descriptor opened with O_CLOEXEC: a child the program starts does
// not inherit it, and unlike an fcntl lock it is not dropped when some other
// descriptor of the same file is closed in this process.
#pragma once

namespace pellavo::core {

struct AppDataDirs;

class InstanceLock {
public:
    // Creates the data folder, opens the lock file (creating it) and takes the
    // lock without waiting. True when this process holds it (already holding it
    // counts); false when it is refused, which counts as a running instance.
    // Throws formats::FileSystemError when the folder or file cannot be made.
    [[nodiscard]] static bool acquire(const AppDataDirs& dirs);
    [[nodiscard]] static bool held(const AppDataDirs& dirs);
};

} // namespace pellavo::core
