/*
 * Points descriptor 1 at a temporary file around a call and returns what landed there. Concurrent
 * captures share one Redirect, counted by users: the first begin switches the descriptor and the
 * last end restores it. The mutex covers only those two steps, so the calls themselves can run
 * side by side.
 */
#include "base/stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace velidor::host {

namespace {

struct Redirect {
    std::mutex mutex;
    int users = 0;
    int saved = -1;
    std::FILE* sink = nullptr;
};

Redirect& redirect() {
    static Redirect r;
    return r;
}

void flushAll() {
    std::cout.flush();
    std::fflush(stdout);
}

// Under the mutex: sends descriptor 1 to a fresh temporary file; false when it cannot.
bool begin(Redirect& r) {
    if (r.users > 0) return ++r.users, true;
    // Text buffered before the switch must leave now, or it would end up in the sink.
    flushAll();
    r.sink = std::tmpfile();
    if (r.sink == nullptr) return false;
    r.saved = dup(1);
    if (r.saved < 0 || dup2(fileno(r.sink), 1) < 0) {
        if (r.saved >= 0) close(r.saved);
        std::fclose(r.sink);
        r.sink = nullptr;
        return false;
    }
    r.users = 1;
    return true;
}

// Under the mutex: what the sink holds so far; the last user restores descriptor 1.
std::string end(Redirect& r, std::size_t limit) {
    flushAll();
    std::string text;
    std::vector<char> buffer(4096);
    const int fd = fileno(r.sink);
    while (text.size() < limit) {
        // pread leaves the file offset alone; descriptor 1 shares that offset, so moving it would
        // misplace what other captures still print.
        const ssize_t n = pread(fd, buffer.data(), std::min(buffer.size(), limit - text.size()),
                                static_cast<off_t>(text.size()));
        if (n <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (--r.users == 0) {
        dup2(r.saved, 1);
        close(r.saved);
        std::fclose(r.sink);
        r.sink = nullptr;
        r.saved = -1;
    }
    return text;
}

}  // namespace

std::string captureStdout(const std::function<void()>& call, std::size_t limit) {
    Redirect& r = redirect();
    bool captured;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        captured = begin(r);
    }
    if (!captured) {
        call();
        return "";
    }
    try {
        call();
    } catch (...) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        // A limit of 0 skips the reading and just gives up this user's share.
        end(r, 0);
        throw;
    }
    const std::lock_guard<std::mutex> lock(r.mutex);
    return end(r, limit);
}

}  // namespace velidor::host
