// Start and Stop: the sweep thread's life, its hand-over of each sweep, and the status line.
#include "comthread.h"
#include "core/settings.h"
#include "core/sweepstatus.h"
#include "mainform.h"
#include "serial/dispatcher.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstring>

void TMainForm::btnStartClick() {
    if (!ComThread) {
        if (cbComPort->currentIndex() < 0 ||
            cbComPort->currentIndex() >= static_cast<int>(FPorts.Entries.size())) {
            ShowErrorBox(
                QStringLiteral("No serial port is selected. Attach the instrument, or name its device "
                               "with --port PATH, or try the simulated instrument with --demo."));
            ShowSweepState();
            return;
        }
        btnStart->setText(QStringLiteral("Stop"));
        OpenComPort();
    } else {
        btnStart->setText(QStringLiteral("Start"));
        CloseComPort();
    }
    ShowSweepState();
}

void TMainForm::ShowSweepState() {
    const bool sweeping = ComThread != nullptr;
    btnStart->setText(sweeping ? QStringLiteral("Stop") : QStringLiteral("Start"));
    cbComPort->setEnabled(!sweeping);
    btnZoom->setEnabled(sweeping);
    pbSweep->setVisible(sweeping);
}

void TMainForm::OpenComPort() {
    if (ComThread) return;
    const orvi::PortEntry& entry = FPorts.Entries[static_cast<size_t>(cbComPort->currentIndex())];
    ComThread = std::make_unique<TComThread>(TGuiDispatcher::Main());
    ComThread->Owner = this;
    ComThread->FCom = entry.ComNumber;
    ComThread->FDevicePath = entry.DevicePath;
    FSweepPortText = QString::fromStdString(entry.Text);
    RememberPort(entry);
    ShowStatus(QStringLiteral("Opening %1…").arg(FSweepPortText));
    if (!FStatusTimer) {
        FStatusTimer = new QTimer(this);
        FStatusTimer->setInterval(250);
        connect(FStatusTimer, &QTimer::timeout, this, [this] { UpdateSweepStatus(); });
    }
    FStatusTimer->start();
    ComThread->Start();
}

void TMainForm::CloseComPort() {
    if (!ComThread) return;
    // Out of ComThread first: the wait below serves posted events, and a thread that ended on its
    // own meanwhile must find nothing left to close.
    const std::unique_ptr<TComThread> thread = std::move(ComThread);
    thread->Terminate();
    thread->WaitFor(); // serves our own queue meanwhile
    if (FStatusTimer) FStatusTimer->stop();
    if (!FStatusText.startsWith(QStringLiteral("Stopped"))) ShowStatus(QStringLiteral("Stopped."));
}

void TMainForm::EventSweepEnded(const TComThread* Thread) {
    // A late event from a run already stopped and replaced by the user is not ours to act on.
    if (!ComThread || ComThread.get() != Thread) return;
    // Join before reading what the thread left behind.
    ComThread->Terminate();
    ComThread->WaitFor();
    const QString message = QString::fromStdString(ComThread->FailureMessage());
    CloseComPort();
    ShowSweepState();
    ShowStatus(QStringLiteral("Stopped: ") + message.section(QLatin1Char('\n'), 0, 0));
    ShowErrorBox(message);
}

TScanParameters TMainForm::CheckingNewScanParameters() {
    std::lock_guard lock(CS);
    return {FUIStart, FUIEnd, FUISteps, orvi::DDSStepPerKHz(FUIDDSF)};
}

void TMainForm::ProcessData(const TScanParameters& Request, const uint8_t* Buf) {
    {
        std::lock_guard lock(CS);
        FDelivered = Request;
        const int bytes = std::clamp(Request.Steps, 0, kWorkBufSize / kBytesPerSample) * kBytesPerSample;
        std::memcpy(FDeliveredBuf.get(), Buf, static_cast<size_t>(bytes));
        FDeliveredFresh = true;
    }
    // Posted, never sent: the sweep thread does not wait for the window.
    auto* posted = new QEvent(static_cast<QEvent::Type>(VNA_PROCESSDATA));
    FPosted.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, posted);
}

void TMainForm::SweepEnded(TComThread* Thread) {
    auto* posted = new TSweepEndedEvent(Thread);
    FPosted.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, posted);
}

void TMainForm::UpdateSweepStatus() {
    if (!ComThread) return;
    const TComThread::TProgress p = ComThread->Progress();
    pbSweep->setRange(0, static_cast<int>(std::max<uint32_t>(p.Expected, 1)));
    pbSweep->setValue(static_cast<int>(std::min(p.Received, std::max<uint32_t>(p.Expected, 1))));
    ShowStatus(QString::fromStdString(orvi::SweepStatusText(p, FSweepPortText.toStdString())));
}

uint64_t TMainForm::SweepsDelivered() const {
    return ComThread ? ComThread->SweepsDelivered() : 0;
}

QString TMainForm::StatusText() const {
    return FStatusText;
}

void TMainForm::ShowStatus(const QString& Text) {
    if (Text == FStatusText) return;
    FStatusText = Text;
    QString shown = lblStatus->fontMetrics().elidedText(Text, Qt::ElideRight, lblStatus->width());
    if (shown != Text) {
        // Shortened at the end of a word, never inside one.
        qsizetype cut = shown.size() - 1;
        while (cut > 0 && !Text.at(cut).isSpace())
            --cut;
        while (cut > 0 && Text.at(cut - 1).isSpace())
            --cut;
        if (cut > 0) shown = Text.left(cut) + QChar(0x2026);
    }
    lblStatus->setText(shown);
    lblStatus->setToolTip(Text);
}
