#include "read/read_part_safely.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "read/cad_reader.h"
#include "read/part_file_checks.h"
#include "read/read_part.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELIDOR_SANITIZED_READER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELIDOR_SANITIZED_READER 1
#endif
#endif

#ifdef VELIDOR_SANITIZED_READER
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace velidor::host {

namespace {

// First byte of the child's answer.
constexpr char kMeshFollows = 'M';
constexpr char kRefusalFollows = 'E';
constexpr char kOutOfMemory = 'O';

std::string notReadable(PartFormat format) {
    if (format == PartFormat::Step) return "not a readable STEP file";
    if (format == PartFormat::Iges) return "not a readable IGES file";
    return "not a readable mesh file";
}

std::string readerName(PartFormat format) { return isCadFormat(format) ? "CAD reader" : "mesh reader"; }

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Writes all of `size` bytes; the parent stops reading only when it has given up.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void lowerLimit(int resource, rlim_t value) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) return;
    // Only ever lowered, so a limit the caller set stays in force.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < value) value = limit.rlim_cur;
    limit.rlim_cur = value;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value) limit.rlim_cur = limit.rlim_max;
    setrlimit(resource, &limit);
}

// Bytes a process has mapped (its address space) and of those resident; 0 when unknown.
std::uint64_t mappedBytes(const std::string& pid, bool resident = false) {
    std::ifstream statm("/proc/" + pid + "/statm");
    std::uint64_t size = 0, inMemory = 0;
    if (!(statm >> size >> inMemory)) return 0;
    return (resident ? inMemory : size) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void readInChild(int out, const std::string& path, PartFormat format, const CadRequest& request,
                              const ReadLimits& limits) {
    // A sanitizer reserves terabytes of shadow address space; its run is bounded
    // by the parent's watch of the resident size instead.
#ifndef VELIDOR_SANITIZED_READER
    // On top of what the process has mapped already (its libraries, the parent's heap).
    lowerLimit(RLIMIT_AS, static_cast<rlim_t>(mappedBytes("self") + limits.memoryBytes));
#endif
    lowerLimit(RLIMIT_CPU, static_cast<rlim_t>(std::ceil(limits.seconds)) + 1);
    lowerLimit(RLIMIT_CORE, 0);
    // A crash of the reader ends this process plainly; the parent's crash
    // handlers (a fuzzer's among them) must not report it as their own.
    for (const int crash : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGXCPU}) signal(crash, SIG_DFL);
#ifdef VELIDOR_SANITIZED_READER
    __sanitizer_set_death_callback(nullptr);
#endif
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    char kind = kMeshFollows;
    std::string message;
    PartMesh mesh;
    std::string cadText;
    try {
        if (isCadFormat(format)) {
            CadPart cad;
            mesh = readCadInProcess(path, format, request, cad);
            cadText = cadPartText(cad);
        } else {
            mesh = readPartInProcess(path, format, request.unitScale);
        }
    } catch (const InputError& e) {
        // The mesh reader turns its own failed allocations into an error text.
        kind = std::strstr(e.what(), "bad_alloc") != nullptr ? kOutOfMemory : kRefusalFollows;
        message = e.what();
    } catch (const std::bad_alloc&) {
        kind = kOutOfMemory;
    } catch (const std::exception& e) {
        kind = kRefusalFollows;
        message = path + ": " + notReadable(format) + " (" + e.what() + ")";
    }
    bool ok = writeAll(out, &kind, 1);
    if (kind == kMeshFollows) {
        const std::uint64_t counts[3] = {mesh.coords.size(), mesh.triangles.size(), cadText.size()};
        ok = ok && writeAll(out, counts, sizeof counts) &&
             writeAll(out, mesh.coords.data(), mesh.coords.size() * sizeof(double)) &&
             writeAll(out, mesh.triangles.data(), mesh.triangles.size() * sizeof(int)) &&
             writeAll(out, cadText.data(), cadText.size());
    } else {
        ok = ok && writeAll(out, message.data(), message.size());
    }
    ::close(out);
    _exit(ok ? 0 : 1);  // no exit handlers: they belong to the parent
}

// The child's answer, read until it closes the pipe, the time runs out or
// the child grows beyond the memory limit.
struct Answer {
    std::string bytes;
    bool timedOut = false;
    bool tooLarge = false;
    bool stalled = false;
};

// A child's scheduling state and its CPU time so far (clock ticks); state 0 when unknown.
struct ChildClock {
    char state = 0;
    unsigned long long ticks = 0;
};

ChildClock childClock(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in parentheses may hold spaces: the fields follow its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(text.substr(close + 1));
    ChildClock clock;
    std::string skip;
    fields >> clock.state;
    for (int k = 0; k < 10; ++k) fields >> skip;  // ppid .. cmajflt
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return {};
    clock.ticks = user + system;
    return clock;
}

// A child that reads a regular file never sleeps long: asleep this long
// without a tick of CPU time or a byte sent, it waits on a lock that another
// thread of the parent held when it was forked, and never gets it.
constexpr auto kStalledAfter = std::chrono::seconds(3);

Answer collect(int in, pid_t child, std::uint64_t residentAtStart, const ReadLimits& limits) {
    Answer answer;
    const std::string childId = std::to_string(child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    // A whole mesh and its header, never more.
    const std::uint64_t most = limits.memoryBytes + 4096;
    char buffer[65536];
    ChildClock seen;
    auto lastActivity = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            answer.timedOut = true;
            break;
        }
        const ChildClock clock = childClock(childId);
        if (clock.state != 'S' || clock.ticks != seen.ticks) {
            seen = clock;
            lastActivity = now;
        } else if (now - lastActivity > kStalledAfter) {
            answer.stalled = true;
            break;
        }
        // The child starts with the parent's resident pages; it may add the budget.
        if (mappedBytes(childId, true) > residentAtStart + limits.memoryBytes) {
            answer.tooLarge = true;
            break;
        }
        pollfd p{in, POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (answer.bytes.size() + static_cast<std::size_t>(n) > most) {
            answer.tooLarge = true;
            break;
        }
        answer.bytes.append(buffer, static_cast<std::size_t>(n));
        lastActivity = std::chrono::steady_clock::now();
    }
    return answer;
}

PartRead decodeMesh(const std::string& path, const std::string& bytes) {
    std::uint64_t counts[3] = {0, 0, 0};
    const char* data = bytes.data() + 1;
    std::size_t left = bytes.size() - 1;
    const InputError broken(path + ": the reading process ended without a whole mesh");
    if (left < sizeof counts) throw broken;
    std::memcpy(counts, data, sizeof counts);
    data += sizeof counts;
    left -= sizeof counts;
    if (counts[0] % 3 != 0 || counts[1] % 3 != 0 || counts[0] > left / sizeof(double) ||
        counts[1] > (left - counts[0] * sizeof(double)) / sizeof(int) ||
        counts[2] != left - counts[0] * sizeof(double) - counts[1] * sizeof(int))
        throw broken;
    PartRead read;
    PartMesh& mesh = read.mesh;
    mesh.coords.resize(counts[0]);
    mesh.triangles.resize(counts[1]);
    std::memcpy(mesh.coords.data(), data, counts[0] * sizeof(double));
    std::memcpy(mesh.triangles.data(), data + counts[0] * sizeof(double), counts[1] * sizeof(int));
    const std::uint64_t vertices = counts[0] / 3;
    for (const int id : mesh.triangles)
        if (id < 0 || static_cast<std::uint64_t>(id) >= vertices)
            throw InputError(path + ": the reading process sent a triangle with an unknown vertex");
    if (counts[2] > 0) {
        try {
            read.cad = cadPartFromText(std::string(data + counts[0] * sizeof(double) + counts[1] * sizeof(int),
                                                   static_cast<std::size_t>(counts[2])));
        } catch (const std::runtime_error&) {
            throw InputError(path + ": the reading process sent a broken account of the CAD part");
        }
        read.isCad = true;
    }
    return read;
}

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

ReadLimits readLimitsFor(double memoryMb) {
    ReadLimits limits;
    if (memoryMb > 0.0 && memoryMb < 1.0e9) limits.memoryBytes = static_cast<std::uint64_t>(memoryMb * 1048576.0);
    return limits;
}

PartMesh readPartSafely(const std::string& path, double unitScale, const ReadLimits& limits) {
    CadRequest request;
    request.unitScale = unitScale;
    return readPartSafely(path, request, limits).mesh;
}

PartRead readPartSafely(const std::string& path, const CadRequest& request, const ReadLimits& limits) {
    // Non-blocking, so a FIFO cannot hold the open; the type is checked on
    // what was opened, not on the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) throw InputError(path + ": cannot open the file (no such file)");
        throw InputError(path + ": cannot open the file (" + std::strerror(error) + ")");
    }
    struct stat info {};
    std::string head;
    std::uint64_t fileBytes = 0;
    {
        const bool statted = fstat(fd, &info) == 0;
        if (statted && S_ISREG(info.st_mode)) {
            fileBytes = static_cast<std::uint64_t>(info.st_size);
            head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, kPartFileHeadBytes)));
            std::size_t got = 0;
            while (got < head.size()) {
                const ssize_t n = ::read(fd, &head[got], head.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            head.resize(got);
        }
        ::close(fd);
        if (!statted) throw InputError(path + ": cannot open the file");
        if (!S_ISREG(info.st_mode)) throw InputError(path + ": not a part file: it is " + fileKind(info.st_mode));
    }
    if (fileBytes == 0) throw InputError(path + ": the file is empty");
    if (fileBytes > limits.memoryBytes)
        throw InputError(path + ": the file is larger than the memory budget of " + megabytes(limits.memoryBytes) +
                         " (--memory)");
    const PartFormat format = checkPartFile(path, head, fileBytes, limits.memoryBytes);
    if (request.body != 0 && !isCadFormat(format))
        throw InputError(path + ": --body picks a solid of a STEP or IGES file; a mesh file has none");

    // A stalled child is ended and the read tried anew; a fork that finds
    // every lock free is the rule, two stalls in a row are rare already.
    constexpr int kAttempts = 4;
    Answer answer;
    int status = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int channel[2];
        if (pipe2(channel, O_CLOEXEC) != 0) throw std::runtime_error(path + ": cannot start the reading process");
        // The child only reads the file and allocates: glibc keeps malloc usable
        // after fork even when other threads of the parent hold its locks.
        const std::uint64_t residentAtStart = mappedBytes("self", true);
        const pid_t child = fork();
        if (child < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            throw std::runtime_error(path + ": cannot start the reading process");
        }
        if (child == 0) {
            ::close(channel[0]);
            readInChild(channel[1], path, format, request, limits);
        }
        ::close(channel[1]);
        answer = collect(channel[0], child, residentAtStart, limits);
        ::close(channel[0]);
        if (answer.timedOut || answer.tooLarge || answer.stalled) kill(child, SIGKILL);
        status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!answer.stalled) break;
    }
    if (answer.stalled)
        throw InputError(path + ": the reading process stalled " + std::to_string(kAttempts) +
                         " times; the file is refused");
    std::ostringstream seconds;
    seconds << limits.seconds;
    if (answer.timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
        throw InputError(path + ": reading the file took longer than " + seconds.str() + " s; the file is refused");
    if (answer.tooLarge || (!answer.bytes.empty() && answer.bytes[0] == kOutOfMemory))
        throw InputError(path + ": reading the file needs more than the memory budget of " +
                         megabytes(limits.memoryBytes) + " (--memory)");
    if (WIFSIGNALED(status)) {
        // Under an address-space limit an allocation that fails inside the
        // reader often ends in an abort rather than an exception.
        throw InputError(path + ": " + notReadable(format) + ": the " + readerName(format) + " failed on it (" +
                         strsignal(WTERMSIG(status)) + ")");
    }
    if (answer.bytes.empty() || WEXITSTATUS(status) != 0)
        throw InputError(path + ": " + notReadable(format) + ": the " + readerName(format) + " ended without an answer");
    if (answer.bytes[0] == kRefusalFollows) throw InputError(answer.bytes.substr(1));
    if (answer.bytes[0] != kMeshFollows) throw InputError(path + ": the reading process sent no mesh");
    return decodeMesh(path, answer.bytes);
}

}  // namespace velidor::host
