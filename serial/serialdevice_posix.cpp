// SPDX-License-Identifier: GPL-3.0-or-later
// termios serial device. A tty's poll() is level-triggered, so the event thread (or, polled, the
// owner) reads every arrival into a queue of its own: each wake-up is then a real arrival, and the
// count, the reads and the purge work on that queue.

#include "serial/rxqueue.h"
#include "serial/serialdevice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// strerror_r comes in a GNU and an XSI flavour; take the text from whichever this libc has.
[[maybe_unused]] const char* ErrorText(int Result, const char* Buffer) {
    return Result == 0 ? Buffer : "Unknown error";
}
[[maybe_unused]] const char* ErrorText(const char* Result, const char*) {
    return Result;
}

speed_t SpeedCode(std::int32_t Baud) {
    switch (Baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
#ifdef B460800
    case 460800:
        return B460800;
#endif
#ifdef B500000
    case 500000:
        return B500000;
#endif
#ifdef B921600
    case 921600:
        return B921600;
#endif
#ifdef B1000000
    case 1000000:
        return B1000000;
#endif
#ifdef B2000000
    case 2000000:
        return B2000000;
#endif
#ifdef B3000000
    case 3000000:
        return B3000000;
#endif
    default:
        return B0;
    }
}

tcflag_t SizeFlag(std::uint8_t ByteSize) {
    switch (ByteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

using namespace vokdcb;

constexpr int MaxEmptyWakes = 64;

bool SetNonBlockCloexec(int Fd) {
    const int fl = fcntl(Fd, F_GETFL);
    const int fd = fcntl(Fd, F_GETFD);
    return fl >= 0 && fd >= 0 && fcntl(Fd, F_SETFL, fl | O_NONBLOCK) == 0 &&
           fcntl(Fd, F_SETFD, fd | FD_CLOEXEC) == 0;
}

bool MakePipe(int (&Ends)[2]) {
    if (pipe(Ends) != 0) return false;
    if (SetNonBlockCloexec(Ends[0]) && SetNonBlockCloexec(Ends[1])) return true;
    close(Ends[0]);
    close(Ends[1]);
    Ends[0] = Ends[1] = -1;
    return false;
}

void ClosePipe(int (&Ends)[2]) {
    for (int& e : Ends)
        if (e >= 0) {
            close(e);
            e = -1;
        }
}

void DrainPipe(int Fd) {
    char scratch[64];
    while (read(Fd, scratch, sizeof scratch) > 0) {
    }
}

class TPosixSerialDevice final : public TSerialDevice {
public:
    ~TPosixSerialDevice() override {
        Close();
        ClosePipe(FClosePipe);
        ClosePipe(FKickPipe);
    }

    void SetPolled(bool Value) override { FPolled = Value; }

    bool Open(const std::string& Path, const TCommState& State, std::uint32_t RxQueue, std::uint32_t,
              TSysError& Error) override {
        Close();
        if ((FClosePipe[0] < 0 && !MakePipe(FClosePipe)) || (FKickPipe[0] < 0 && !MakePipe(FKickPipe)))
            return Fail(errno, Error);
        DrainPipe(FClosePipe[0]);
        DrainPipe(FKickPipe[0]);
        FCloseSignalled.store(false);

        const int fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Fail(errno, Error);
        termios tio{};
        if (tcgetattr(fd, &tio) != 0) {
            const int e = errno == EINVAL ? ENOTTY : errno;
            ::close(fd);
            return Fail(e, Error);
        }
        // TIOCEXCL does not stop root; a lock on the descriptor does.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = (errno == EWOULDBLOCK || errno == EAGAIN) ? EBUSY : errno;
            ::close(fd);
            return Fail(e, Error);
        }
        ioctl(fd, TIOCEXCL);

        FFd = fd;
        FState = State;
        FRx.SetLimit(std::max(RxQueue, VOK_MIN_RX_QUEUE));
        FRx.Clear();
        FTxPending.store(false);
        FLostPending.store(false);
        FEmptyWakes = 0;
        Apply();
        return true;
    }

    void Close() override {
        if (FFd < 0) return;
        // A device that stopped taking bytes would hold the close until the driver gives up on them.
        if (FWriteStalled.exchange(false)) tcflush(FFd, TCOFLUSH);
        // Left set, the exclusive flag keeps a pseudo-terminal busy for the next open.
        ioctl(FFd, TIOCNXCL);
        flock(FFd, LOCK_UN);
        ::close(FFd);
        FFd = -1;
        FRx.Clear();
    }

    bool IsOpen() const override { return FFd >= 0; }

    bool GetState(TCommState& State) override {
        if (FFd < 0) return false;
        std::lock_guard lock(FStateLock);
        State = FState;
        return true;
    }

    bool SetState(const TCommState& State) override {
        if (FFd < 0) return false;
        {
            std::lock_guard lock(FStateLock);
            FState = State;
        }
        return Apply();
    }

    std::uint32_t Write(const void* Data, std::uint32_t Len, std::int32_t TimeoutMs) override {
        if (FFd < 0) return 0;
        const auto* p = static_cast<const unsigned char*>(Data);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
        std::uint32_t done = 0;
        while (done < Len) {
            const ssize_t n = ::write(FFd, p + done, Len - done);
            if (n > 0) {
                done += static_cast<std::uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The driver's queue is full: wait for room, but give up on a close, a hang-up or the
                // time-out.
                int timeout = -1;
                if (TimeoutMs >= 0) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                    if (left.count() <= 0) {
                        FWriteStalled.store(true);
                        break;
                    }
                    timeout = static_cast<int>(left.count());
                }
                pollfd fds[2] = {{FFd, POLLOUT, 0}, {FClosePipe[0], POLLIN, 0}};
                const int r = poll(fds, 2, timeout);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                    break;
                continue;
            }
            break;
        }
        if (done > 0 && !FPolled) {
            FTxPending.store(true);
            Kick();
        }
        return done;
    }

    std::uint32_t Read(void* Data, std::uint32_t Len) override {
        bool wasFull = false;
        const std::size_t n = FRx.Take(Data, Len, wasFull);
        if (wasFull) Kick(); // the event thread stopped reading the device while the queue was full
        return static_cast<std::uint32_t>(n);
    }

    std::uint32_t Fetch() override {
        if (FFd < 0) return 0;
        const std::size_t got = ReadArrivals();
        if (FLostPending.load()) Kick();
        return static_cast<std::uint32_t>(got);
    }

    std::uint32_t RxQueued() override { return static_cast<std::uint32_t>(FRx.Queued()); }

    void PurgeRx() override {
        if (FFd >= 0) tcflush(FFd, TCIFLUSH);
        if (FRx.Clear()) Kick();
    }

    void PurgeTx() override {
        if (FFd >= 0) tcflush(FFd, TCOFLUSH);
    }

    TWaitResult WaitEvent(std::uint32_t& Mask) override {
        Mask = 0;
        if (FFd < 0 || FLostPending.load()) return TWaitResult::Lost;
        for (;;) {
            int timeout = -1;
            if (FTxPending.load()) {
                int queued = 0;
                if (ioctl(FFd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
                    FTxPending.store(false);
                    Mask |= VOK_EV_TXEMPTY;
                } else {
                    // No wake-up comes when the output queue drains: look again when it should have.
                    long baud = 0;
                    {
                        std::lock_guard lock(FStateLock);
                        baud = std::max<long>(FState.BaudRate, 50);
                    }
                    timeout = static_cast<int>(std::clamp<long>(queued * 10000L / baud + 1, 1, 100));
                }
            }
            if (Mask != 0) return CloseSignalled() ? TWaitResult::Close : TWaitResult::Events;

            // Polled, the owner reads: only a hang-up or an error of the device wakes this thread.
            const bool room = !FPolled && FRx.Room() > 0;
            pollfd fds[3] = {{FClosePipe[0], POLLIN, 0},
                             {FKickPipe[0], POLLIN, 0},
                             {FFd, static_cast<short>(room ? POLLIN : 0), 0}};
            const int r = poll(fds, 3, timeout);
            if (r < 0) {
                if (errno == EINTR) continue;
                return TWaitResult::Lost;
            }
            // Reading the flag, set before the pipe was written, orders the closer's work before ours.
            if (fds[0].revents != 0) return CloseSignalled() ? TWaitResult::Close : TWaitResult::Lost;
            if (fds[1].revents != 0) {
                DrainPipe(FKickPipe[0]);
                if (FLostPending.load()) return TWaitResult::Lost; // found by the owner's Fetch
            }
            const short dev = fds[2].revents;
            if ((dev & POLLNVAL) != 0) return TWaitResult::Lost;
            if ((dev & POLLIN) != 0 || (room && (dev & (POLLHUP | POLLERR)) != 0)) {
                const std::size_t got = ReadArrivals();
                if (got > 0) {
                    FEmptyWakes = 0;
                    Mask |= VOK_EV_RXCHAR;
                    return TWaitResult::Events;
                }
                if (FLostPending.load() || (dev & (POLLHUP | POLLERR)) != 0 || ++FEmptyWakes >= MaxEmptyWakes)
                    return TWaitResult::Lost;
            } else if ((dev & (POLLHUP | POLLERR)) != 0) {
                return TWaitResult::Lost; // hung up while not reading: the queue full, or polled
            }
        }
    }

    void WaitClose() override {
        for (;;) {
            pollfd fd{FClosePipe[0], POLLIN, 0};
            const int r = poll(&fd, 1, -1);
            if (r > 0) {
                [[maybe_unused]] const bool ordered = CloseSignalled(); // as in WaitEvent
                return;
            }
            if (r < 0 && errno != EINTR) return;
        }
    }

    void SignalClose() override {
        if (FClosePipe[1] >= 0 && !FCloseSignalled.exchange(true)) {
            const char c = 'c';
            [[maybe_unused]] const ssize_t n = ::write(FClosePipe[1], &c, 1);
        }
    }

private:
    static bool Fail(int Code, TSysError& Error) {
        Error.Code = Code;
        Error.Reason = DescribeError(Code);
        return false;
    }

    bool CloseSignalled() const { return FCloseSignalled.load(); }

    void Kick() {
        if (FKickPipe[1] >= 0) {
            const char c = 'k';
            [[maybe_unused]] const ssize_t n = ::write(FKickPipe[1], &c, 1); // a full pipe is awake anyway
        }
    }

    // Reads what the device holds into the queue, up to its limit: on the event thread, or on the
    // owner's when polled. A read that reports the end of the device marks it lost after the bytes
    // read so far have been handed over.
    std::size_t ReadArrivals() {
        unsigned char chunk[4096];
        std::size_t total = 0;
        for (;;) {
            // The purge count first: a purge between the two only drops what is read next.
            const std::uint64_t purges = FRx.Purges();
            const std::size_t room = FRx.Room();
            if (room == 0) return total;
            const ssize_t n = ::read(FFd, chunk, std::min(room, sizeof chunk));
            if (n > 0) {
                // Bytes read before a purge that has emptied the queue since are not kept.
                if (FRx.AppendUnlessPurged(chunk, static_cast<std::size_t>(n), purges))
                    total += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // With VMIN = 0 an empty device reads 0, as a hung-up one does; poll tells them apart.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) FLostPending.store(true);
            return total;
        }
    }

    bool Apply() {
        termios tio{};
        if (tcgetattr(FFd, &tio) != 0) return false;
        TCommState s;
        {
            std::lock_guard lock(FStateLock);
            s = FState;
        }
        // Raw, and nothing of the line discipline left over from an earlier user of the port.
        cfmakeraw(&tio);
        tio.c_iflag = 0;
        if ((s.Flags & fOutX) != 0) tio.c_iflag |= IXON;
        if ((s.Flags & fInX) != 0) tio.c_iflag |= IXOFF;
        if ((s.Flags & fParity) != 0) tio.c_iflag |= INPCK;
        tio.c_oflag = 0;
        tio.c_lflag = 0;
#ifdef CBAUD
        const tcflag_t keep = CBAUD | HUPCL; // the speed lives here on Linux
#else
        const tcflag_t keep = HUPCL;
#endif
        tcflag_t cflag = (tio.c_cflag & keep) | CLOCAL | CREAD | SizeFlag(s.ByteSize);
        switch (s.Parity) {
        case 1:
            cflag |= PARENB | PARODD;
            break;
        case 2:
            cflag |= PARENB;
            break;
#ifdef CMSPAR
        case 3:
            cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            cflag |= PARENB | CMSPAR;
            break;
#endif
        default:
            break;
        }
        if (s.StopBits != 0) cflag |= CSTOPB; // one and a half is two here
        if ((s.Flags & fOutxCtsFlow) != 0 || (s.Flags & fRtsControl) == fRtsHandshake) cflag |= CRTSCTS;
        tio.c_cflag = cflag;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (const speed_t speed = SpeedCode(s.BaudRate); speed != B0) {
            cfsetispeed(&tio, speed);
            cfsetospeed(&tio, speed);
        }
        const bool ok = tcsetattr(FFd, TCSANOW, &tio) == 0;

        // Modem lines: these ioctls fail on a pseudo-terminal, which is fine.
        const int dtr = TIOCM_DTR;
        const int rts = TIOCM_RTS;
        ioctl(FFd, (s.Flags & fDtrControl) != 0 ? TIOCMBIS : TIOCMBIC, &dtr);
        ioctl(FFd, (s.Flags & fRtsControl) != 0 ? TIOCMBIS : TIOCMBIC, &rts);
        return ok;
    }

    int FFd = -1;
    int FClosePipe[2] = {-1, -1}; // written once by SignalClose, drained only by the next Open
    int FKickPipe[2] = {-1, -1};  // wakes the event thread: a write to watch, room in the queue
    std::atomic<bool> FCloseSignalled{false};

    std::mutex FStateLock;
    TCommState FState;

    TRxQueue FRx;

    std::atomic<bool> FTxPending{false};
    std::atomic<bool> FWriteStalled{false}; // a write timed out: the close discards what is queued
    std::atomic<bool> FLostPending{false};  // set by whichever thread reads the device
    int FEmptyWakes = 0;                    // event thread only
    bool FPolled = false;                   // set before Open
};

} // namespace

std::unique_ptr<TSerialDevice> TSerialDevice::Create() {
    return std::make_unique<TPosixSerialDevice>();
}

std::string TSerialDevice::PortPath(std::int32_t Port) {
    // COM1 is ttyS0; a port number below 1 names a device that no system has.
    if (Port < 1) return "/dev/COM" + std::to_string(Port);
    return "/dev/ttyS" + std::to_string(Port - 1);
}

std::string TSerialDevice::DescribeError(int Code) {
    char buffer[256] = {};
    std::string reason = ErrorText(strerror_r(Code, buffer, sizeof buffer), buffer);
    if (Code == EACCES || Code == EPERM)
        // The group applies to new logins only, so the command alone is not enough.
        reason +=
            "; add your user to the 'dialout' group with 'sudo usermod -aG dialout $USER', then log out "
            "and log in again";
    else if (Code == EBUSY)
        reason += "; the port is in use by another program";
    return reason;
}
