// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comthread.h"
#include "core/portlist.h"
#include "core/preferences.h"
#include "core/tuning.h"
#include "sweepowner.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QTimer;

// The settings of the next request as the user entered them.
enum class TRequestField { Start, End, Steps, DDSClock };

// The GUI side of the sweep thread: the request it takes, the hand-over of each sweep, and the start
// and end of a run. The thread reaches it only through TSweepOwner; the window reaches the thread only
// through it.
class TSweepLink : public QObject, public TSweepOwner {
    Q_OBJECT

public:
    // Posted after each delivered sweep. The number the instrument's program always used (the first
    // user message plus one) is kept: it lies in Qt's user range and nothing else posts it.
    static constexpr int VNA_PROCESSDATA = 1025;

    // The sweep's events are posted to Receiver (the window) and served there by the link.
    explicit TSweepLink(QObject* Receiver);
    ~TSweepLink() override;

    // ---- GUI thread ----
    // Starts a run on that port; false when one runs already.
    bool Start(const orvi::PortEntry& Port);
    // Asks the run to end and joins its thread. A plain join: no events are served meanwhile, so
    // nothing can re-enter it.
    void Stop();
    bool Running() const { return FThread != nullptr; }
    // What the port list showed for the port of the run, or of the last one.
    const QString& PortText() const { return FPortText; }
    TComThread::TProgress Progress() const;
    // Why the last run ended on its own; None while one runs, and after one was stopped.
    using TFailure = TComThread::TFailure;
    TFailure LastFailure() const { return FLastFailure; }
    // What RunEnded said of it; empty while LastFailure() is None.
    const QString& LastFailureMessage() const { return FLastFailureMessage; }
    // Sweeps the running thread has delivered; 0 while idle.
    uint64_t SweepsDelivered() const;

    // The settings the next request takes.
    void SetRequest(TRequestField Field, int32_t Value);
    int32_t Request(TRequestField Field) const;
    // A narrowed band the next requests take in place of the range and steps set above, which stay as
    // they are and come back when it is none.
    void SetNarrowed(const std::optional<orvi::TNarrowBand>& Band);
    std::optional<orvi::TNarrowBand> Narrowed() const;

    // The newest delivered sweep, if one came since the last take: its request, and its bytes swapped
    // into Buf (whose old buffer takes the next delivery), so nothing is copied under the lock.
    bool TakeSweep(orvi::TSweepRequest& Request, std::unique_ptr<uint8_t[]>& Buf);
    // Sweeps begun so far (each request the thread took its settings for), over every run; the
    // number of the sweep taken last among them (0: none).
    uint64_t SweepsBegun() const;
    uint64_t TakenBegun() const { return FTakenBegun; }

    // ---- TSweepOwner, sweep thread ----
    orvi::TSweepRequest CheckingNewScanParameters() override;
    void ProcessData(const orvi::TSweepRequest& Request, const uint8_t* Buf) override;
    void SweepConfirmed() override;
    void SweepWithdrawn() override;
    void SweepEnded(TComThread* Thread) override;

signals:
    // A sweep was delivered; TakeSweep gives it.
    void SweepArrived();
    // The sweep delivered last, once taken, is borne out by the line, or withdrawn: it was out of
    // step. A withdrawn sweep that was not taken yet is simply never given.
    void SweepConfirmedByLine();
    void SweepWithdrawnByLine();
    // The run ended on its own (the port did not open, the device went away); the thread is joined.
    void RunEnded(const QString& Message);
    // Four times a second while a run goes: time to show its progress.
    void Tick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    static constexpr int VNA_SWEEPENDED = VNA_PROCESSDATA + 1;
    static constexpr int VNA_SWEEPCONFIRMED = VNA_PROCESSDATA + 2;
    static constexpr int VNA_SWEEPWITHDRAWN = VNA_PROCESSDATA + 3;
    class TSweepEndedEvent : public QEvent {
    public:
        explicit TSweepEndedEvent(const TComThread* Thread)
            : QEvent(static_cast<QEvent::Type>(VNA_SWEEPENDED)), FThread(Thread) {}
        const TComThread* Thread() const { return FThread; }

    private:
        const TComThread* FThread;
    };

    static int32_t TSweepLink::*FieldOf(TRequestField Field);
    void Post(QEvent* Event);
    void EventSweepEnded(const TComThread* Thread);
    // After a join: the timer stops, and nothing of the joined run is left queued.
    void Ended();

    QObject* FReceiver;
    std::unique_ptr<TComThread> FThread;
    QString FPortText;
    TComThread::TFailure FLastFailure = TComThread::TFailure::None;
    QString FLastFailureMessage;
    QTimer* FStatusTimer;
    uint64_t FTakenBegun = 0;

    // ---- shared with the sweep thread, guarded by CS ----
    mutable std::mutex CS;
    // The settings as entered; the thread takes them at the start of every request.
    int32_t FUIStart = orvi::kDefaultStartKHz;
    int32_t FUIEnd = orvi::kDefaultEndKHz;
    int32_t FUISteps = orvi::kDefaultSteps;
    int32_t FUIDDSF = orvi::kDefaultDDSClockHz;
    std::optional<orvi::TNarrowBand> FNarrowed;
    // The last delivered sweep, not yet taken when FDeliveredFresh.
    orvi::TSweepRequest FDelivered;
    std::unique_ptr<uint8_t[]> FDeliveredBuf = std::make_unique<uint8_t[]>(kWorkBufSize);
    bool FDeliveredFresh = false;
    uint64_t FBegun = 0;
    uint64_t FDeliveredBegun = 0; // the number of the delivered sweep among those begun
    // Events the sweep thread has posted. Qt's queue orders them; this counter (released after each is
    // made, acquired before one is served) states that order where the thread sanitizer can see it.
    std::atomic<uint64_t> FPosted{0};
};
