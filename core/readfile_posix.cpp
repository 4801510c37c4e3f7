// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    ~TFd() { Reset(-1); }
    int Get() const { return FFd; }
    void Reset(int Fd) {
        if (FFd >= 0) ::close(FFd);
        FFd = Fd;
    }
    // The close's own error is the last word on a write (a full disk on NFS).
    int Close() {
        const int rc = ::close(FFd);
        FFd = -1;
        return rc;
    }

private:
    int FFd;
};

// The folder part ("." when there is none) and the last name.
std::pair<std::string, std::string> SplitPath(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    if (slash == std::string::npos) return {".", Path};
    return {slash == 0 ? "/" : Path.substr(0, slash), Path.substr(slash + 1)};
}

// As many links in a row as the system itself follows before it says ELOOP.
constexpr int kMaxLinkHops = 40;
// Tries at a free temporary name before giving up.
constexpr int kTempNameTries = 100;
// A temporary name keeps this much of the final one, so that it stays within the system's limit.
constexpr size_t kTempStemChars = 100;

std::string TempName(const std::string& Name) {
    static std::atomic<unsigned> counter{0};
    const auto now =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%llx.%x.tmp", static_cast<long>(::getpid()), now, counter++);
    return "." + Name.substr(0, kTempStemChars) + tail;
}

int OpenFolder(int At, const std::string& Folder) {
    return ::openat(At, Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

std::string WriteRegularFile(const std::string& Path, const std::string& Bytes) {
    const auto refusal = [&Path](const std::string& Why) { return "Cannot write '" + Path + "': " + Why; };
    const auto failed = [&refusal](int Error) { return refusal(std::strerror(Error)); };

    // Every step after this one acts on the folder held open and one name in it, never on the path
    // again: what was checked is what is replaced, however the path's links change meanwhile.
    auto [folder, name] = SplitPath(Path);
    TFd dir(OpenFolder(AT_FDCWD, folder));
    if (dir.Get() < 0) return failed(errno);
    struct stat st {};
    bool exists = true;
    for (int hops = 0;; ++hops) {
        if (name.empty() || name == "." || name == "..")
            return refusal("it is a directory, not a regular file.");
        if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return failed(errno);
            exists = false;
            break;
        }
        if (!S_ISLNK(st.st_mode)) break;
        // A link the user made is followed, to what it names now, once.
        if (hops == kMaxLinkHops) return failed(ELOOP);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dir.Get(), name.c_str(), target.data(), target.size());
        if (n < 0) return failed(errno);
        target.resize(static_cast<size_t>(n));
        auto [targetFolder, targetName] = SplitPath(target);
        const int next = OpenFolder(dir.Get(), targetFolder);
        if (next < 0) return failed(errno);
        dir.Reset(next);
        name = targetName;
    }
    if (exists) {
        if (std::string why = Problem(st, std::nullopt); !why.empty()) return refusal(why + ".");
    }

    std::string temp;
    TFd out(-1);
    for (int i = 0; i < kTempNameTries && out.Get() < 0; ++i) {
        temp = TempName(name);
        out.Reset(
            ::openat(dir.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.Get() < 0 && errno != EEXIST) return failed(errno);
    }
    if (out.Get() < 0) return failed(EEXIST);
    const auto drop = [&](int Error) {
        out.Reset(-1);
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return failed(Error);
    };
    // The replaced file's permissions stay; a file system without them keeps its own.
    if (exists) (void)::fchmod(out.Get(), st.st_mode & 07777);
    // A short write is tried again with the rest: the call that writes nothing gives the system's
    // reason (a full disk, a size limit), which the short one does not.
    size_t written = 0;
    while (written < Bytes.size()) {
        const ssize_t n = ::write(out.Get(), Bytes.data() + written, Bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return drop(errno);
        written += static_cast<size_t>(n);
    }
    if (::fsync(out.Get()) != 0) return drop(errno);
    if (out.Close() != 0) return drop(errno);
    if (::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) return drop(errno);
    return {};
}

} // namespace orvi
