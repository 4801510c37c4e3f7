// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptypair.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Holds both ends of a raw pseudo-terminal for a test and aborts a test program that hangs. The
// constructor sets FMaster and FSlavePath only once the whole setup has worked; on an early return
// FMaster stays -1, so Valid() has to be asked before Write or Read. Those two work on the master,
// while FSlave is merely held open until the destructor. TWatchdog stands apart: its thread sleeps
// on FCv until the destructor sets FDone or the limit passes.
TPtyPair::TPtyPair(bool KeepSlaveOpen) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return;
    }
    // A fresh tty echoes in canonical mode; a device on a port does not, so neither does this one
    // before the port is opened and set raw.
    termios tio{};
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    FMaster = master;
    FSlavePath = name;
    if (KeepSlaveOpen) FSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

TPtyPair::~TPtyPair() {
    CloseMaster();
    if (FSlave >= 0) close(FSlave);
}

bool TPtyPair::Write(const std::string& Data) {
    std::size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = write(FMaster, Data.data() + done, Data.size() - done);
        // Interrupted by a signal before a byte went out: try the same rest again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string TPtyPair::Read(std::size_t Len, std::chrono::milliseconds Timeout) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (got.size() < Len) {
        // The deadline is fixed once, so partial reads and interrupted polls share one Timeout.
        // Less than 1 ms left counts as 0 and ends the loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{FMaster, POLLIN, 0};
        const int r = poll(&fd, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (fd.revents & POLLIN) == 0) break;
        char buf[4096];
        // Never asks for more than is still missing; later bytes wait in the tty for the next
        // Read.
        const ssize_t n = read(FMaster, buf, std::min(sizeof buf, Len - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

void TPtyPair::CloseMaster() {
    if (FMaster >= 0) {
        close(FMaster);
        FMaster = -1;
    }
}

int TPtyPair::OpenCount(const std::string& Path) {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (const dirent* e = readdir(dir)) {
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[PATH_MAX];
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // readlink writes no terminating zero, so the length has to come from n.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == Path) ++count;
    }
    closedir(dir);
    return count;
}

TWatchdog::TWatchdog(const char* What, std::chrono::seconds Limit)
    : FThread([this, What, Limit] {
          std::unique_lock lock(FMutex);
          // The predicate also catches an FDone set before this thread began to wait.
          if (!FCv.wait_for(lock, Limit, [this] { return FDone; })) {
              std::fprintf(stderr, "watchdog: '%s' still running after %lld s, aborting\n", What,
                           static_cast<long long>(Limit.count()));
              std::abort();
          }
      }) {}

TWatchdog::~TWatchdog() {
    {
        // The lock must be released before the join, since the waiting thread needs FMutex to
        // leave wait_for.
        std::lock_guard lock(FMutex);
        FDone = true;
    }
    FCv.notify_all();
    FThread.join();
}
