#pragma once

// Reading what a child process of a test reports, line by line, with a deadline instead of a fixed wait.

#include <chrono>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace zedo::testing {

/// Reads the lines on `fd` until one is "ready" or starts with "error", the pipe ends or 60 s have passed; the
/// lines read.
inline std::vector<std::string> read_until_ready(int fd)
{
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return lines;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            lines.push_back(pending.substr(0, end));
            if (lines.back() == "ready" || lines.back().rfind("error", 0) == 0)
                return lines;
        }
    }
    return lines;
}

} // namespace zedo::testing
