// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweeplink.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kStatusIntervalMs = 250;
} // namespace

TSweepLink::TSweepLink(QObject* Receiver)
    : QObject(Receiver), FReceiver(Receiver), FStatusTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("SweepLink"));
    FReceiver->installEventFilter(this);
    FStatusTimer->setInterval(kStatusIntervalMs);
    connect(FStatusTimer, &QTimer::timeout, this, &TSweepLink::Tick);
}

TSweepLink::~TSweepLink() {
    Stop();
}

bool TSweepLink::Start(const orvi::PortEntry& Port) {
    if (FThread) return false;
    FThread = std::make_unique<TComThread>();
    FThread->Owner = this;
    FThread->FCom = Port.ComNumber;
    FThread->FDevicePath = Port.DevicePath;
    FPortText = QString::fromStdString(Port.Text);
    FLastFailure = TComThread::TFailure::None;
    FLastFailureMessage.clear();
    FStatusTimer->start();
    FThread->Start();
    return true;
}

void TSweepLink::Stop() {
    if (!FThread) return;
    // Out of FThread first: a late end announcement of this run then finds nothing to act on.
    const std::unique_ptr<TComThread> thread = std::move(FThread);
    thread->Terminate();
    thread->WaitFor();
    FLastFailure = TComThread::TFailure::None;
    FLastFailureMessage.clear();
    Ended();
}

void TSweepLink::EventSweepEnded(const TComThread* Thread) {
    // A late event from a run already stopped and replaced by the user is not ours to act on.
    if (!FThread || FThread.get() != Thread) return;
    const std::unique_ptr<TComThread> thread = std::move(FThread);
    thread->Terminate();
    thread->WaitFor();
    FLastFailure = thread->Failure();
    FLastFailureMessage = QString::fromStdString(thread->FailureMessage());
    Ended();
    emit RunEnded(FLastFailureMessage);
}

void TSweepLink::Ended() {
    FStatusTimer->stop();
    // The joined thread posts nothing more; an end announcement still queued is its own, and must not
    // be taken for that of a later run.
    QCoreApplication::removePostedEvents(FReceiver, VNA_SWEEPENDED);
}

TComThread::TProgress TSweepLink::Progress() const {
    return FThread ? FThread->Progress() : TComThread::TProgress{};
}

uint64_t TSweepLink::SweepsDelivered() const {
    return FThread ? FThread->SweepsDelivered() : 0;
}

int32_t TSweepLink::*TSweepLink::FieldOf(TRequestField Field) {
    switch (Field) {
    case TRequestField::Start:
        return &TSweepLink::FUIStart;
    case TRequestField::End:
        return &TSweepLink::FUIEnd;
    case TRequestField::Steps:
        return &TSweepLink::FUISteps;
    case TRequestField::DDSClock:
        return &TSweepLink::FUIDDSF;
    }
    return &TSweepLink::FUIStart;
}

void TSweepLink::SetRequest(TRequestField Field, int32_t Value) {
    std::lock_guard lock(CS);
    this->*FieldOf(Field) = Value;
}

int32_t TSweepLink::Request(TRequestField Field) const {
    std::lock_guard lock(CS);
    return this->*FieldOf(Field);
}

void TSweepLink::SetNarrowed(const std::optional<orvi::TNarrowBand>& Band) {
    std::lock_guard lock(CS);
    FNarrowed = Band;
}

std::optional<orvi::TNarrowBand> TSweepLink::Narrowed() const {
    std::lock_guard lock(CS);
    return FNarrowed;
}

bool TSweepLink::TakeSweep(orvi::TSweepRequest& Request, std::unique_ptr<uint8_t[]>& Buf) {
    std::lock_guard lock(CS);
    if (!FDeliveredFresh) return false;
    std::swap(FDeliveredBuf, Buf);
    Request = FDelivered;
    FDeliveredFresh = false;
    FTakenBegun = FDeliveredBegun;
    return true;
}

uint64_t TSweepLink::SweepsBegun() const {
    std::lock_guard lock(CS);
    return FBegun;
}

orvi::TSweepRequest TSweepLink::CheckingNewScanParameters() {
    std::lock_guard lock(CS);
    ++FBegun;
    if (FNarrowed) return {FNarrowed->StartKHz, FNarrowed->EndKHz, FNarrowed->Steps, FUIDDSF};
    return {FUIStart, FUIEnd, FUISteps, FUIDDSF};
}

void TSweepLink::ProcessData(const orvi::TSweepRequest& Request, const uint8_t* Buf) {
    {
        std::lock_guard lock(CS);
        FDelivered = Request;
        // The thread asks for the settings at the start of each sweep, and delivers it before the next.
        FDeliveredBegun = FBegun;
        const int bytes = std::clamp(Request.Steps, 0, kWorkBufSize / kBytesPerSample) * kBytesPerSample;
        std::memcpy(FDeliveredBuf.get(), Buf, static_cast<size_t>(bytes));
        FDeliveredFresh = true;
    }
    // Posted, never sent: the sweep thread does not wait for the window.
    Post(new QEvent(static_cast<QEvent::Type>(VNA_PROCESSDATA)));
}

void TSweepLink::SweepConfirmed() {
    Post(new QEvent(static_cast<QEvent::Type>(VNA_SWEEPCONFIRMED)));
}

void TSweepLink::SweepWithdrawn() {
    {
        std::lock_guard lock(CS);
        // Not taken yet: it is never given.
        if (FDeliveredFresh) {
            FDeliveredFresh = false;
            return;
        }
    }
    Post(new QEvent(static_cast<QEvent::Type>(VNA_SWEEPWITHDRAWN)));
}

void TSweepLink::SweepEnded(TComThread* Thread) {
    Post(new TSweepEndedEvent(Thread));
}

void TSweepLink::Post(QEvent* Event) {
    FPosted.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(FReceiver, Event);
}

bool TSweepLink::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FReceiver) return false;
    // Pairs with Post: an event the sweep thread made is looked at, even at its type, only after this.
    FPosted.load(std::memory_order_acquire);
    if (Event->type() == static_cast<QEvent::Type>(VNA_PROCESSDATA)) {
        emit SweepArrived();
        return true;
    }
    if (Event->type() == static_cast<QEvent::Type>(VNA_SWEEPCONFIRMED)) {
        emit SweepConfirmedByLine();
        return true;
    }
    if (Event->type() == static_cast<QEvent::Type>(VNA_SWEEPWITHDRAWN)) {
        emit SweepWithdrawnByLine();
        return true;
    }
    if (Event->type() == static_cast<QEvent::Type>(VNA_SWEEPENDED)) {
        EventSweepEnded(static_cast<TSweepEndedEvent*>(Event)->Thread());
        return true;
    }
    return false;
}
