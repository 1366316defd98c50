// The file descriptor stream of aeroports-cherche.
#include "cherche/cherche_stream.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Gathers pieces in memory and writes them out in bulk; once a write fails, good_ stays false and
// later output is dropped.
constexpr size_t HELD_MAX = 64 * 1024;

}  // namespace

void ChercheFdStream::take(std::string_view piece) {
    held_ += piece;
    if (each_piece_ || held_.size() >= HELD_MAX) flush();
}

bool ChercheFdStream::flush() {
    size_t done = 0;
    while (good_ && done < held_.size()) {
        const ssize_t n = ::write(fd_, held_.data() + done, held_.size() - done);
        // Interrupted before any byte went out: the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            good_ = false;
        else
            done += static_cast<size_t>(n);
    }
    held_.clear();
    return good_;
}
