// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's end of a simulated instrument, with plain POSIX calls: raw mode, non-blocking, and
// optionally the exclusive lock the program takes.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace simtest {

using TClock = std::chrono::steady_clock;

inline constexpr std::string_view kDefaultRequest = "0\r1073742\r500\r642098\r";

class TSlavePort {
public:
    TSlavePort() = default;
    TSlavePort(const TSlavePort&) = delete;
    TSlavePort& operator=(const TSlavePort&) = delete;
    ~TSlavePort() { Close(); }

    // Opens Path raw; Exclusive also sets TIOCEXCL and takes the flock the program takes. Returns the
    // errno of the failing step, 0 on success.
    int Open(const std::string& Path, bool Exclusive = false) {
        FFd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0) return errno;
        if (Exclusive) {
            if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
                const int err = errno;
                ::close(FFd);
                FFd = -1;
                return err;
            }
            ::ioctl(FFd, TIOCEXCL);
            FExclusive = true;
        }
        termios tio{};
        ::tcgetattr(FFd, &tio);
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(FFd, TCSANOW, &tio);
        return 0;
    }

    void Close() {
        if (FFd < 0) return;
        if (FExclusive) ::ioctl(FFd, TIOCNXCL);
        ::close(FFd);
        FFd = -1;
        FExclusive = false;
    }

    int Fd() const { return FFd; }

    bool Write(std::string_view Text) {
        std::size_t done = 0;
        while (done < Text.size()) {
            const ssize_t n = ::write(FFd, Text.data() + done, Text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd p{FFd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until Count bytes have come or nothing has come for Quiet. Reads counts the read() calls
    // that returned data; Hup is set when the port reports a hang-up.
    std::vector<uint8_t> Read(std::size_t Count, std::chrono::milliseconds Quiet, int* Reads = nullptr,
                              bool* Hup = nullptr) {
        std::vector<uint8_t> out;
        uint8_t buf[4096];
        while (out.size() < Count) {
            pollfd p{FFd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(Quiet.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            if ((p.revents & POLLIN) == 0) {
                if (Hup != nullptr && (p.revents & (POLLHUP | POLLERR)) != 0) *Hup = true;
                break;
            }
            const ssize_t n = ::read(FFd, buf, std::min(sizeof buf, Count - out.size()));
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
                if (Reads != nullptr) ++*Reads;
            } else if (n == 0 || errno != EAGAIN) {
                if (Hup != nullptr) *Hup = true;
                break;
            }
        }
        return out;
    }

private:
    int FFd = -1;
    bool FExclusive = false;
};

} // namespace simtest
