#pragma once

// Linux only: an owned file descriptor.

#include <unistd.h>

namespace zedo::platform {

/// A file descriptor that is closed when the object goes.
class PosixFd {
public:
    PosixFd() = default;
    explicit PosixFd(int fd) : m_fd(fd) {}
    PosixFd(PosixFd&& other) noexcept : m_fd(other.release()) {}
    PosixFd& operator=(PosixFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    ~PosixFd() { reset(); }
    PosixFd(const PosixFd&) = delete;
    PosixFd& operator=(const PosixFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

} // namespace zedo::platform
