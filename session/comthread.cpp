// SPDX-License-Identifier: GPL-3.0-or-later
#include "comthread.h"

#include "core/replycheck.h"
#include "core/request.h"
#include "serial/vokcomport.h"

#include <algorithm>
#include <cstring>

namespace {
// Room after the largest reply for an echo of the request (four lines of at most 21 characters).
constexpr uint32_t kEchoRoom = 96;
// A write that makes no headway is looked at again this often, so that a stop is seen at once.
constexpr std::chrono::milliseconds kWriteSlice{100};
} // namespace

std::function<void()> TComThread::EndHook;

TComThread::TComThread() : TThread(&FPortDispatcher) {}

TComThread::~TComThread() {
    // Stop before the members go: Execute still reads them.
    if (Started()) {
        Terminate();
        WaitFor();
    }
}

int64_t TComThread::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TComThread::TProgress TComThread::Progress() const {
    std::lock_guard lock(FProgressLock);
    TProgress p = FProgress;
    const int64_t now = NowMs();
    p.SilentMs = (p.Awaiting || p.Unanswered > 0) && FLastProgressMs > 0 ? now - FLastProgressMs : 0;
    p.UnwrittenMs = FWriteHeadwayMs > 0 ? now - FWriteHeadwayMs : 0;
    p.UnquietMs = FUnquietSinceMs > 0 ? now - FUnquietSinceMs : 0;
    p.Sweeps = FSweeps.load(std::memory_order_relaxed);
    return p;
}

void TComThread::Fail(TFailure Kind, std::string Message) {
    FFailureMessage = std::move(Message);
    FFailure.store(Kind);
    // The owner joins this thread later, on its own thread.
    Owner->SweepEnded(this);
}

bool TComThread::Lost(TVokComPort& ComPort) {
    if (!ComPort.DeviceLost()) return false;
    Fail(TFailure::DeviceLost, "The instrument on '" + ComPort.PortPath() +
                                   "' went away (unplugged or hung up). The sweep has stopped.");
    return true;
}

bool TComThread::SleepUntil(int64_t DeadlineMs) {
    const int64_t wait = DeadlineMs - NowMs();
    return wait > 0 ? Sleep(std::chrono::milliseconds(wait)) : !Terminated();
}

uint32_t TComThread::Look(TVokComPort& Port) {
    // The time of the look that found bytes stands for their arrival: the line is judged quiet no
    // earlier than it was.
    if (Port.FetchRx() > 0) FLastArrivalMs = NowMs();
    return Port.GetRxCount();
}

uint32_t TComThread::Drain(TVokComPort& Port, uint8_t* Scratch, uint32_t Room) {
    uint32_t total = 0;
    for (uint32_t n = Look(Port); n > 0; n = Look(Port)) {
        total += Port.Receive(Scratch, static_cast<int32_t>(std::min(n, Room)));
    }
    return total;
}

void TComThread::Execute() {
    NameThisThread(kThreadName);
    auto ComPort = std::make_unique<TVokComPort>();
    auto Buf = std::make_unique<uint8_t[]>(kWorkBufSize + kEchoRoom);

    ComPort->SetDispatcher(&FPortDispatcher);
    ComPort->SetPort(FCom);
    ComPort->SetDevicePath(FDevicePath);
    ComPort->SetBaudRate(orvi::kLineBitsPerSecond);
    ComPort->SetByteSize(8);
    ComPort->SetStopBits(sbOne);
    ComPort->SetParity(ptNone);
    ComPort->FlowCtrl().SetXonOff(false);
    // This thread looks at the line every few tens of milliseconds anyway: it reads the port itself,
    // so that no other thread wakes per USB packet.
    ComPort->SetRxPolled(true);
    ComPort->SetRxBuffer(16384);

    try {
        ComPort->SetOpen(true);
    } catch (const EVokComPort& e) {
        std::string message = e.what();
        if (!e.Reason().empty()) message += "\n" + e.Reason();
        Fail(TFailure::OpenFailed, std::move(message));
        if (EndHook) EndHook();
        return;
    }

    try {
        Sweep(*ComPort, Buf.get());
    } catch (const std::exception& e) {
        // The window must not go on showing "Stop" for a thread that is gone.
        Fail(TFailure::DeviceLost, std::string("The sweep stopped: ") + e.what());
    }
    Update([](TProgress& p) { p.Requesting = false; });
    ComPort->SetOpen(false);
    if (EndHook) EndHook();
}

bool TComThread::AwaitQuietLine(TVokComPort& ComPort, uint8_t* Scratch, uint32_t Room, int64_t DeadlineMs,
                                uint32_t& Discarded) {
    const int64_t since = NowMs();
    for (;;) {
        if (!SleepUntil(DeadlineMs) || Lost(ComPort)) break;
        Discarded += Drain(ComPort, Scratch, Room);
        if (NowMs() - FLastArrivalMs >= orvi::kQuietMs) {
            Update([this](TProgress&) { FUnquietSinceMs = 0; });
            return true;
        }
        Update([&](TProgress&) {
            if (FUnquietSinceMs == 0) FUnquietSinceMs = since;
        });
        DeadlineMs = FLastArrivalMs + orvi::kQuietMs;
    }
    Update([this](TProgress&) { FUnquietSinceMs = 0; });
    return false;
}

bool TComThread::SendLine(TVokComPort& ComPort, const std::string& Line) {
    const auto* p = reinterpret_cast<const uint8_t*>(Line.data());
    uint32_t done = 0;
    int64_t lastHeadway = NowMs();
    while (done < Line.size()) {
        if (Terminated() || Lost(ComPort)) return false;
        const uint32_t n = ComPort.Send(p + done, static_cast<int32_t>(Line.size() - done), kWriteSlice);
        done += n;
        const int64_t now = NowMs();
        if (n > 0) {
            lastHeadway = now;
            Update([&](TProgress&) { FWriteHeadwayMs = now; });
        } else if (now - lastHeadway >= orvi::kWriteStallMs) {
            Fail(TFailure::WriteStalled,
                 "The device on '" + ComPort.PortPath() +
                     "' takes no request: nothing could be written for " +
                     std::to_string(orvi::kWriteStallMs / 1000) +
                     " s. The sweep has stopped. Is the right port selected, and is the "
                     "instrument switched on?");
            return false;
        }
    }
    return true;
}

TComThread::TReplyEnd TComThread::ReadReply(TVokComPort& ComPort, uint8_t* Buf, uint32_t Want,
                                            const std::string& Request, uint32_t& Surplus) {
    // An echo of the request is told from data at once: the request's second byte is a carriage
    // return, which can never be the high byte of a 10-bit word.
    const auto* echo = reinterpret_cast<const uint8_t*>(Request.data());
    const auto echoLen = static_cast<uint32_t>(Request.size());
    bool echoDecided = echoLen == 0 || echoLen > kEchoRoom;
    const uint32_t room = Want + kEchoRoom;
    const int64_t sent = NowMs();
    bool heard = false;
    uint32_t taken = 0;
    while (true) {
        if (!Sleep(std::chrono::milliseconds(50)) || Lost(ComPort)) return TReplyEnd::Stopped;
        const uint32_t have = Look(ComPort);
        uint32_t got = 0;
        if (have > 0 && taken < room)
            got = ComPort.Receive(Buf + taken, static_cast<int32_t>(std::min(have, room - taken)));
        taken += got;
        if (!echoDecided && taken > 0) {
            if (std::memcmp(Buf, echo, std::min(taken, echoLen)) != 0) {
                echoDecided = true;
            } else if (taken >= echoLen) {
                std::memmove(Buf, Buf + echoLen, taken - echoLen);
                taken -= echoLen;
                echoDecided = true;
                Update([](TProgress& p) { p.EchoSkipped = true; });
            }
        }
        const int64_t now = NowMs();
        if (got > 0 && !heard) {
            heard = true;
            FSlowestAnswerMs = std::max(FSlowestAnswerMs, now - sent);
        }
        bool giveUp = false;
        bool askAgain = false;
        Update([&](TProgress& p) {
            p.Received = echoDecided ? std::min(taken, Want) : 0;
            if (got > 0) {
                FLastProgressMs = now;
                p.Unanswered = 0;
            }
            giveUp = taken > 0 && now - FLastProgressMs >= orvi::IncompleteAfterMs(Want);
            // A device that was reset or browned out has forgotten the request; one still measuring
            // gets longer each time.
            askAgain =
                taken == 0 && now - sent >= orvi::NoAnswerAfterMs(Want, p.Unanswered, FSlowestAnswerMs);
        });
        if (echoDecided && taken >= Want) {
            Surplus = taken - Want;
            return TReplyEnd::Complete;
        }
        if (giveUp) return TReplyEnd::Incomplete;
        if (askAgain) return TReplyEnd::NoAnswer;
    }
}

bool TComThread::Judge(const orvi::TSweepRequest& Request, const uint8_t* Reply, uint32_t Surplus) {
    const orvi::TReplyCheck check = orvi::CheckReply(Reply, Request.Steps, Surplus);
    if (check.Shown()) {
        // Counted before the hand-over announces it: whoever is told of a sweep finds it counted.
        FSweeps.fetch_add(1, std::memory_order_relaxed);
        Owner->ProcessData(Request, Reply);
    }
    Update([&](TProgress& p) {
        switch (check.Verdict) {
        case orvi::TReplyVerdict::Good:
        case orvi::TReplyVerdict::Suspect:
            p.Problem = orvi::TLineProblem::None;
            p.SuspectSamples = check.OutOfRange;
            p.SuspectOf = Request.Steps;
            break;
        case orvi::TReplyVerdict::Foreign:
            p.Problem = orvi::TLineProblem::Foreign;
            p.OutOfRange = check.OutOfRange;
            p.Samples = Request.Steps;
            break;
        case orvi::TReplyVerdict::Surplus:
            p.Problem = orvi::TLineProblem::Surplus;
            p.Surplus = Surplus;
            break;
        }
    });
    return check.Shown();
}

void TComThread::BearOut(uint32_t Late) {
    if (Late == 0) {
        Owner->SweepConfirmed();
        return;
    }
    FSweeps.fetch_sub(1, std::memory_order_relaxed);
    Owner->SweepWithdrawn();
    Update([&](TProgress& p) {
        p.Problem = orvi::TLineProblem::Surplus;
        p.Surplus = Late;
    });
}

void TComThread::Sweep(TVokComPort& ComPort, uint8_t* Buf) {
    // The port is set up when it opens; what the device sent before is thrown away here or by the
    // wait for a quiet line below, so no settle is needed.
    ComPort.PurgeTx();
    ComPort.PurgeRx();
    Update([](TProgress& p) { p.Requesting = true; });

    // The 200 ms before a request count from the opening, or from the moment the last reply was
    // complete (or given up); the line must be quiet at their end.
    int64_t cycle = NowMs();
    orvi::TSweepRequest request;
    // A whole reply is handed over once the line has stayed quiet for one look after it, so that it is
    // on screen at once; bytes that follow it later, before the next request, still mean the line was
    // out of step, and the reply handed over is withdrawn. After that, until a reply is borne out
    // again, each is held and judged only when the next request is due, so that an instrument out of
    // step never shows a sweep even for a moment.
    bool handedOver = false;
    bool held = false; // a reply is held until the next request is due, with heldSurplus after it
    uint32_t heldSurplus = 0;
    bool early = true;
    uint32_t want = 0;
    bool again = false; // nothing came back for the last request: this one is sent again
    while (!Terminated()) {
        const uint32_t keep = held ? want : 0;
        uint32_t late = 0;
        if (!AwaitQuietLine(ComPort, Buf + keep, kWorkBufSize + kEchoRoom - keep, cycle + 200, late)) break;
        if (held && Judge(request, Buf, heldSurplus + late)) {
            Owner->SweepConfirmed();
            early = true;
        } else if (handedOver) {
            BearOut(late);
            early = late == 0;
        }
        held = false;
        handedOver = false;

        request = Owner->CheckingNewScanParameters();
        const orvi::TRequestWords words = orvi::RequestWords(request);
        const std::string lines[4] = {"0\r", std::to_string(words.Start) + "\r",
                                      std::to_string(request.Steps) + "\r",
                                      std::to_string(words.Step) + "\r"};
        want = static_cast<uint32_t>(request.Steps) * kBytesPerSample;
        // Whatever waits now is not the reply to this request, which must be read from its first byte.
        ComPort.PurgeRx();
        Update([&](TProgress&) { FWriteHeadwayMs = NowMs(); });
        bool sent = true;
        for (const std::string& line : lines)
            if (!(sent = SendLine(ComPort, line))) break;
        Update([&](TProgress& p) {
            FWriteHeadwayMs = 0;
            p.Awaiting = sent;
            p.Expected = want;
            p.Received = 0;
            // Silence counts from the first request that nothing came back for.
            if (again)
                ++p.Unanswered;
            else
                FLastProgressMs = NowMs();
        });
        if (!sent) break;

        uint32_t surplus = 0;
        const TReplyEnd end =
            ReadReply(ComPort, Buf, want, lines[0] + lines[1] + lines[2] + lines[3], surplus);
        cycle = NowMs();
        again = end == TReplyEnd::NoAnswer;
        // Still awaiting an answer while the request is sent again.
        if (!again) Update([](TProgress& p) { p.Awaiting = false; });
        switch (end) {
        case TReplyEnd::Stopped:
            return;
        case TReplyEnd::NoAnswer:
            break;
        case TReplyEnd::Incomplete:
            Update([&](TProgress& p) {
                p.Problem = orvi::TLineProblem::Incomplete;
                p.ShortOf = p.Received;
                p.ShortWant = want;
                ++p.Retries;
            });
            break;
        case TReplyEnd::Complete: {
            if (!early) {
                held = true;
                heldSurplus = surplus;
                break;
            }
            uint32_t after = 0;
            if (!AwaitQuietLine(ComPort, Buf + want, kWorkBufSize + kEchoRoom - want,
                                FLastArrivalMs + orvi::kQuietMs, after))
                return;
            handedOver = Judge(request, Buf, surplus + after);
            break;
        }
        }
    }
}
