// What the harness's files share: deadlines, argv arrays for exec, and a
// write that goes on until everything is written. Not for the tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace e2e::harness_detail {

using Clock = std::chrono::steady_clock;

inline Clock::time_point deadline_after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

inline int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

inline std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

inline void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

inline void write_all(int fd, const char* p, size_t n) {
    int stalls = 0;
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN && stalls++ < 200) {
            struct pollfd pfd {
                fd, POLLOUT, 0
            };
            poll(&pfd, 1, 10);
            continue;
        }
        return;  // the program is gone, or the pty is stuck: the waits will say so
    }
}

}  // namespace e2e::harness_detail
