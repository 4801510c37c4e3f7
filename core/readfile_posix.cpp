// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi {

namespace {

std::string KindOf(mode_t Mode) {
    if (S_ISDIR(Mode)) return "a directory";
    if (S_ISCHR(Mode)) return "a character device";
    if (S_ISBLK(Mode)) return "a block device";
    if (S_ISFIFO(Mode)) return "a FIFO";
    if (S_ISSOCK(Mode)) return "a socket";
    return "a special file";
}

// A file whose size says nothing (those of /proc) is read in chunks from this size on.
constexpr size_t kFirstChunk = 4096;

std::string TooLarge(size_t MaxBytes) {
    return "it is larger than the " + ByteSizeText(MaxBytes) + " allowed for it";
}

// Empty for a regular file within the cap, else the reason.
std::string Problem(const struct stat& St, std::optional<size_t> MaxBytes) {
    if (!S_ISREG(St.st_mode)) return "it is " + KindOf(St.st_mode) + ", not a regular file";
    if (MaxBytes && static_cast<unsigned long long>(St.st_size) > *MaxBytes) return TooLarge(*MaxBytes);
    return {};
}

std::string Refusal(const std::string& Path, const std::string& Why) {
    return "Cannot read '" + Path + "': " + Why + ".";
}

class TFd {
public:
    explicit TFd(int Fd) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::string FileProblem(const std::string& Path, std::optional<size_t> MaxBytes) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return {};
    return Problem(st, MaxBytes);
}

TFileRead ReadRegularFile(const std::string& Path, size_t MaxBytes) {
    // Checked before the open too: opening a device can have effects of its own (a serial port's
    // control lines).
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return {{}, Refusal(Path, std::strerror(errno))};
    if (std::string why = Problem(st, MaxBytes); !why.empty()) return {{}, Refusal(Path, why)};
    const TFd fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return {{}, Refusal(Path, std::strerror(errno))};
    // What was opened may not be what was looked at: the same checks on the open file.
    if (::fstat(fd.Get(), &st) != 0) return {{}, Refusal(Path, std::strerror(errno))};
    if (std::string why = Problem(st, MaxBytes); !why.empty()) return {{}, Refusal(Path, why)};

    // A file that grows while it is read is read no further than one byte past the cap, and refused.
    TFileRead read;
    read.Bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    while (true) {
        if (got == read.Bytes.size()) {
            if (got > MaxBytes) return {{}, Refusal(Path, TooLarge(MaxBytes))};
            read.Bytes.resize(std::min(MaxBytes + 1, std::max(got * 2, kFirstChunk)));
        }
        const ssize_t n = ::read(fd.Get(), read.Bytes.data() + got, read.Bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {{}, Refusal(Path, std::strerror(errno))};
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    read.Bytes.resize(got);
    return read;
}

} // namespace orvi
