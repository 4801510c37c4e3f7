// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <string_view>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace orvi::sim {

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void ThrowErrno(const char* What) {
    throw std::system_error(errno, std::generic_category(), What);
}

void CloseFd(int& Fd) {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

void SetFlags(int Fd, int StatusFlags) {
    ::fcntl(Fd, F_SETFD, FD_CLOEXEC);
    if (StatusFlags != 0) ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | StatusFlags);
}

std::string SlaveName(int Master) {
#ifdef __linux__
    char name[128];
    if (::ptsname_r(Master, name, sizeof name) != 0) ThrowErrno("ptsname_r");
    return name;
#else
    static std::mutex guard; // ptsname's buffer is shared
    std::lock_guard lock(guard);
    const char* name = ::ptsname(Master);
    if (name == nullptr) ThrowErrno("ptsname");
    return name;
#endif
}

struct TPty {
    int Master = -1;
    int Slave = -1;
    std::string Path;
};

TPty OpenPty() {
    TPty pty;
    pty.Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.Master < 0) ThrowErrno("posix_openpt");
    try {
        SetFlags(pty.Master, O_NONBLOCK);
        if (::grantpt(pty.Master) != 0) ThrowErrno("grantpt");
        if (::unlockpt(pty.Master) != 0) ThrowErrno("unlockpt");
        pty.Path = SlaveName(pty.Master);
        // Our own slave descriptor, opened before the program's: while it is open the master never
        // reports a hang-up, however often the program closes and reopens the port, and the tty keeps
        // its settings in between. An exclusive lock taken later by the program does not touch it.
        pty.Slave = ::open(pty.Path.c_str(), O_RDWR | O_NOCTTY);
        if (pty.Slave < 0) ThrowErrno("open pty slave");
        SetFlags(pty.Slave, 0);
        termios tio{};
        if (::tcgetattr(pty.Slave, &tio) != 0) ThrowErrno("tcgetattr");
        // Raw: no echo of the request back to the program, no CR translation of the binary reply.
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        if (::tcsetattr(pty.Slave, TCSANOW, &tio) != 0) ThrowErrno("tcsetattr");
    } catch (...) {
        CloseFd(pty.Slave);
        CloseFd(pty.Master);
        throw;
    }
    return pty;
}

// A request waiting for its answer, with the behaviour in force when it came.
struct TPending {
    TSweepRequest Request;
    uint64_t Sweep; // its place among the requests since Start, from 0
    TLoad Load;
    TFaults Faults;
    TClock::time_point Arrived;
};

// The reply being written.
struct TOutgoing {
    std::vector<uint8_t> Bytes;
    std::vector<TChunk> Chunks;
    std::size_t NextChunk = 0;
    std::size_t Written = 0;
    std::size_t DueEnd = 0; // end of the chunks due so far; what a full pty refused is written later
    TClock::time_point Start;
    std::size_t HangUpAfter = 0;
    bool Foreign = false; // a burst of foreign text, not a reply
};

// Closing the master discards what the program has not read yet; a hang-up after K sweeps is meant
// to come after the K-th reply has arrived. Waits until the slave's input queue is empty (and the
// last write has had time to reach it), at most a few seconds; false if Stop came first.
bool DrainedBeforeHangUp(int Slave, int Wake, TClock::time_point LastWrite) {
    const TClock::time_point giveUp = TClock::now() + std::chrono::seconds(3);
    for (;;) {
        const TClock::time_point now = TClock::now();
        int queued = 0;
        if (::ioctl(Slave, FIONREAD, &queued) != 0 || now >= giveUp) return true;
        if (queued == 0 && now - LastWrite >= std::chrono::milliseconds(20)) return true;
        pollfd p{Wake, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) return false;
    }
}

// One burst of a GPS receiver's sentences.
std::vector<uint8_t> NmeaBurst() {
    static constexpr std::string_view kText =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n"
        "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    return {kText.begin(), kText.end()};
}

// Fills the master's input queue through our own slave descriptor, as a device that has stopped
// reading leaves it: the program's writes then find no room.
void FillInputQueue(int Slave) {
    static const std::vector<uint8_t> filler = FillerBytes(4096);
    for (;;) {
        const ssize_t n = ::write(Slave, filler.data(), filler.size());
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        return;
    }
}

} // namespace

struct TSimulator::TImpl {
    // Guarded by Mutex; Changed signals every change of the recordings and of Running/HungUp.
    mutable std::mutex Mutex;
    mutable std::condition_variable Changed;
    TSimOptions Options;
    std::string Path;
    std::vector<uint8_t> Received;
    std::vector<TSweepRequest> Requests;
    std::size_t Replies = 0;
    std::chrono::steady_clock::time_point LastReplyEnd;
    bool Running = false;
    bool HungUp = false;

    // Start and Stop only, serialised by StartStop.
    std::mutex StartStop;
    std::thread Thread;
    int WakeRead = -1;
    int WakeWrite = -1;

    void Serve(TPty Pty, int Wake);
    // Closes both ends, hung up or not, and says that serving has ended.
    void End(TPty& Pty, bool HangUp);
    bool Wait(std::chrono::milliseconds Timeout, const std::function<bool()>& Done) const {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, Timeout, Done);
    }
};

void TSimulator::TImpl::Serve(TPty Pty, int Wake) {
    TRequestParser parser;
    std::deque<TPending> pending;
    std::optional<TOutgoing> out;
    std::vector<TSweepRequest> parsed;
    std::size_t sweepsDone = 0; // answered or, when silent, ignored
    TPacing pacing;
    double clockHz = 0;
    double calRL = 0;
    TBridge bridge = TBridge::Ideal;
    uint64_t seed = 0;
    TDevice device = TDevice::Instrument;
    std::chrono::milliseconds foreignGap{0};
    {
        std::lock_guard lock(Mutex);
        pacing = Options.Pacing;
        clockHz = Options.ClockHz;
        calRL = Options.CalRL;
        bridge = Options.Bridge;
        seed = Options.Seed;
        device = Options.Device;
        foreignGap = Options.ForeignGap;
    }
    if (device == TDevice::NeverReads) {
        // A purge of the program's output empties the queue again without waking anyone: look often.
        SetFlags(Pty.Slave, O_NONBLOCK);
        for (pollfd p{Wake, POLLIN, 0}; p.revents == 0;) {
            FillInputQueue(Pty.Slave);
            if (::poll(&p, 1, 10) < 0 && errno != EINTR) break;
        }
        End(Pty, false);
        return;
    }
    TClock::time_point nextBurst = TClock::now();

    bool hangUp = false;
    bool broken = false;
    TClock::time_point lastWrite;
    const auto sweepDone = [&](std::size_t HangUpAfter) {
        ++sweepsDone;
        if (HangUpAfter > 0 && sweepsDone >= HangUpAfter) hangUp = true;
    };

    while (!hangUp) {
        const TClock::time_point now = TClock::now();

        if (device == TDevice::ForeignText) {
            pending.clear(); // not understood
            if (!out) {
                TOutgoing o;
                o.Bytes = NmeaBurst();
                o.Chunks = ChunkSchedule(o.Bytes.size(), pacing);
                o.Start = std::max(now, nextBurst);
                o.Foreign = true;
                out = std::move(o);
            }
        }

        // Next reply, once the previous one is out.
        while (!out && !pending.empty() && !hangUp) {
            TPending p = std::move(pending.front());
            pending.pop_front();
            if (p.Faults.Silent) {
                sweepDone(p.Faults.HangUpAfter);
                continue;
            }
            TOutgoing o;
            o.Bytes = FillerBytes(p.Faults.GarbageBefore);
            std::vector<uint8_t> reply = BuildReply(p.Request, p.Load, clockHz, calRL, bridge, seed, p.Sweep);
            for (std::size_t i = 0; i < p.Faults.SpoilSamples && 4 * i + 3 < reply.size(); ++i)
                reply[4 * i + 3] |= 4;
            reply.resize(reply.size() - std::min(p.Faults.ShortBy, reply.size()));
            const std::size_t lose = std::min(p.Faults.LoseOnce, reply.size());
            const auto middle = reply.begin() + static_cast<std::ptrdiff_t>((reply.size() - lose) / 2);
            reply.erase(middle, middle + static_cast<std::ptrdiff_t>(lose));
            o.Bytes.insert(o.Bytes.end(), reply.begin(), reply.end());
            const std::vector<uint8_t> surplus = FillerBytes(p.Faults.LongBy);
            o.Bytes.insert(o.Bytes.end(), surplus.begin(), surplus.end());
            o.Chunks = ChunkSchedule(o.Bytes.size(), pacing);
            if (p.Faults.LateLastByte > std::chrono::milliseconds(0) && !o.Bytes.empty()) {
                o.Chunks = ChunkSchedule(o.Bytes.size() - 1, pacing);
                const std::chrono::nanoseconds rest =
                    o.Chunks.empty() ? std::chrono::nanoseconds(0) : o.Chunks.back().Due;
                o.Chunks.push_back({o.Bytes.size() - 1, 1, rest + p.Faults.LateLastByte});
            }
            o.Start = std::max(now, p.Arrived + p.Faults.Delay);
            o.HangUpAfter = p.Faults.HangUpAfter;
            out = std::move(o);
        }

        if (hangUp) break;

        // Hand over what is due; the schedule is absolute, so a late write is caught up, not carried on.
        bool waitWritable = false;
        int timeoutMs = -1;
        if (out) {
            while (out->NextChunk < out->Chunks.size() &&
                   out->Start + out->Chunks[out->NextChunk].Due <= now) {
                const TChunk& c = out->Chunks[out->NextChunk];
                out->DueEnd = c.Offset + c.Size;
                ++out->NextChunk;
            }
            while (out->Written < out->DueEnd) {
                const ssize_t n =
                    ::write(Pty.Master, out->Bytes.data() + out->Written, out->DueEnd - out->Written);
                if (n > 0) {
                    out->Written += static_cast<std::size_t>(n);
                    lastWrite = TClock::now();
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    // Full (EAGAIN), or broken: wait until the pty takes more or we are stopped.
                    waitWritable = true;
                    break;
                }
            }
            if (out->Written == out->Bytes.size() && out->Foreign) {
                nextBurst = TClock::now() + foreignGap;
                out.reset();
                continue;
            }
            if (out->Written == out->Bytes.size()) {
                const std::size_t hangUpAfter = out->HangUpAfter;
                out.reset();
                {
                    std::lock_guard lock(Mutex);
                    ++Replies;
                    LastReplyEnd = std::chrono::steady_clock::now();
                }
                Changed.notify_all();
                sweepDone(hangUpAfter);
                continue;
            }
            if (!waitWritable && out->NextChunk < out->Chunks.size()) {
                const auto wait = out->Start + out->Chunks[out->NextChunk].Due - now;
                timeoutMs = static_cast<int>(
                    std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
            }
        }

        pollfd fds[2] = {{Wake, POLLIN, 0},
                         {Pty.Master, static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0}};
        if (::poll(fds, 2, timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break; // Stop
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;

        uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(Pty.Master, buf, sizeof buf);
            if (n > 0) {
                const std::span<const uint8_t> bytes(buf, static_cast<std::size_t>(n));
                parsed.clear();
                parser.Feed(bytes, parsed);
                const TClock::time_point arrived = TClock::now();
                bool echo = false;
                {
                    std::lock_guard lock(Mutex);
                    Received.insert(Received.end(), bytes.begin(), bytes.end());
                    echo = Options.Faults.Echo;
                    for (const TSweepRequest& r : parsed) {
                        const uint64_t sweep = Requests.size();
                        Requests.push_back(r);
                        TFaults faults = Options.Faults;
                        if (Options.Faults.DropNext > 0) {
                            faults.Silent = true;
                            --Options.Faults.DropNext;
                        }
                        pending.push_back({r, sweep, Options.Load, faults, arrived});
                        Options.Faults.LoseOnce = 0;
                    }
                }
                for (std::size_t done = 0; echo && done < bytes.size();) {
                    const ssize_t w = ::write(Pty.Master, bytes.data() + done, bytes.size() - done);
                    if (w > 0)
                        done += static_cast<std::size_t>(w);
                    else if (!(w < 0 && errno == EINTR))
                        break; // no room: the rest of the echo is lost, as on a real line
                }
                Changed.notify_all();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN: all read. Anything else cannot happen while our slave descriptor is open; should
            // it, stop rather than spin on a dead descriptor.
            broken = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            break;
        }
        if (broken) hangUp = true;
    }

    if (hangUp && !broken && !DrainedBeforeHangUp(Pty.Slave, Wake, lastWrite))
        hangUp = false; // stopped meanwhile
    End(Pty, hangUp);
}

void TSimulator::TImpl::End(TPty& Pty, bool HangUp) {
    CloseFd(Pty.Slave);
    CloseFd(Pty.Master);
    if (HangUp) {
        // Before HungUp turns true, so that whoever waits for it also sees the call made.
        std::function<void()> onHangUp;
        {
            std::lock_guard lock(Mutex);
            onHangUp = Options.OnHangUp;
        }
        if (onHangUp) onHangUp();
    }
    {
        std::lock_guard lock(Mutex);
        Running = false;
        HungUp = HangUp;
    }
    Changed.notify_all();
}

TSimulator::TSimulator(TSimOptions Options) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Options = std::move(Options);
}

TSimulator::~TSimulator() {
    Stop();
}

void TSimulator::Start() {
    std::lock_guard startStop(FImpl->StartStop);
    {
        std::lock_guard lock(FImpl->Mutex);
        if (FImpl->Running) return;
    }
    // Ended by a hang-up: collect the old thread first.
    if (FImpl->Thread.joinable()) FImpl->Thread.join();
    CloseFd(FImpl->WakeRead);
    CloseFd(FImpl->WakeWrite);

    TPty pty = OpenPty();
    int wake[2];
    if (::pipe(wake) != 0) {
        const int err = errno;
        CloseFd(pty.Slave);
        CloseFd(pty.Master);
        throw std::system_error(err, std::generic_category(), "pipe");
    }
    SetFlags(wake[0], O_NONBLOCK);
    SetFlags(wake[1], O_NONBLOCK);
    FImpl->WakeRead = wake[0];
    FImpl->WakeWrite = wake[1];
    {
        std::lock_guard lock(FImpl->Mutex);
        FImpl->Path = pty.Path;
        FImpl->Received.clear();
        FImpl->Requests.clear();
        FImpl->Replies = 0;
        FImpl->LastReplyEnd = {};
        FImpl->HungUp = false;
        FImpl->Running = true;
    }
    FImpl->Thread = std::thread([impl = FImpl.get(), pty, w = wake[0]] { impl->Serve(pty, w); });
}

void TSimulator::Stop() {
    std::lock_guard startStop(FImpl->StartStop);
    if (FImpl->Thread.joinable()) {
        const uint8_t b = 1;
        while (::write(FImpl->WakeWrite, &b, 1) < 0 && errno == EINTR) {
        }
        FImpl->Thread.join();
    }
    CloseFd(FImpl->WakeRead);
    CloseFd(FImpl->WakeWrite);
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Running = false;
}

bool TSimulator::Running() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Running;
}

std::string TSimulator::SlavePath() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Path;
}

void TSimulator::SetLoad(TLoad Load) {
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Options.Load = std::move(Load);
}

void TSimulator::SetFaults(const TFaults& Faults) {
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Options.Faults = Faults;
}

TSimOptions TSimulator::Options() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Options;
}

std::vector<uint8_t> TSimulator::Received() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Received;
}

std::vector<TSweepRequest> TSimulator::Requests() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Requests;
}

std::size_t TSimulator::RequestCount() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Requests.size();
}

std::size_t TSimulator::ReplyCount() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Replies;
}

std::chrono::steady_clock::time_point TSimulator::LastReplyEnd() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->LastReplyEnd;
}

bool TSimulator::HungUp() const {
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->HungUp;
}

bool TSimulator::WaitForRequests(std::size_t Count, std::chrono::milliseconds Timeout) const {
    return FImpl->Wait(Timeout, [&] { return FImpl->Requests.size() >= Count; });
}

bool TSimulator::WaitForReplies(std::size_t Count, std::chrono::milliseconds Timeout) const {
    return FImpl->Wait(Timeout, [&] { return FImpl->Replies >= Count; });
}

bool TSimulator::WaitForHangUp(std::chrono::milliseconds Timeout) const {
    return FImpl->Wait(Timeout, [&] { return FImpl->HungUp; });
}

} // namespace orvi::sim
