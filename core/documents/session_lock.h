// The exclusive lock on a recovery folder's "session.lock".
//
// flock on a descriptor opened with O_CLOEXEC: unlike fcntl locks it is not
// dropped when another descriptor of the file closes, it conflicts between
// descriptors of one process too, and no child process inherits it.
#pragma once

#include <QString>

#include <memory>

namespace pellavo::core {

class SessionLock {
public:
    // Opens (creating) `path` for appending and takes the lock without
    // waiting. Throws formats::FileSystemError "lock failed" when the file
    // cannot be opened or another holder has it.
    [[nodiscard]] static std::unique_ptr<SessionLock> acquire(const QString& path);
    // The same, or null instead of the error.
    [[nodiscard]] static std::unique_ptr<SessionLock> tryAcquire(const QString& path);

    ~SessionLock(); // release()
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Closes the descriptor, which releases the lock; harmless twice.
    void release();
    [[nodiscard]] bool held() const { return m_fd >= 0; }

private:
    explicit SessionLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace pellavo::core
