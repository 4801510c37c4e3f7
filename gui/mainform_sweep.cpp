// SPDX-License-Identifier: GPL-3.0-or-later
// Start and Stop as the window shows them, and the status line. The sweep thread's life and its
// hand-over of each sweep are the sweep link's.
#include "core/request.h"
#include "core/sweepstatus.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>

void TMainForm::btnStartClick() {
    if (!FSession->Running()) {
        if (cbComPort->currentIndex() < 0 ||
            cbComPort->currentIndex() >= static_cast<int>(FPorts.Entries.size())) {
            FDialogs.Error(
                QStringLiteral("No serial port is selected. Attach the instrument, or name its device "
                               "with --port PATH, or try the simulated instrument with --demo."));
            ShowSweepState();
            return;
        }
        // Values remembered from a hand-edited file are checked one by one only.
        const std::string words = orvi::CheckFrequencyWords(FSession->Setting(TRequestField::Start),
                                                            FSession->Setting(TRequestField::End),
                                                            FSession->Setting(TRequestField::DDSClock));
        if (!words.empty()) {
            FDialogs.Error(QString::fromStdString(words));
            ShowSweepState();
            return;
        }
        OpenComPort();
    } else {
        CloseComPort();
    }
    ShowSweepState();
}

void TMainForm::ShowSweepState() {
    const bool sweeping = FSession->Running();
    btnStart->setText(sweeping ? QStringLiteral("Stop") : QStringLiteral("Start"));
    cbComPort->setEnabled(!sweeping);
    btnZoom->setEnabled(sweeping);
    pbSweep->setVisible(sweeping);
}

void TMainForm::OpenComPort() {
    if (FSession->Running()) return;
    orvi::PortEntry entry = FPorts.Entries[static_cast<size_t>(cbComPort->currentIndex())];
    if (cbComPort->currentIndex() == FDemoIndex) {
        // Its pseudo-terminal lasts only while the program runs: never remembered.
        try {
            entry.DevicePath = FOptions.StartDemo();
        } catch (const std::exception& e) {
            FDialogs.Error(QStringLiteral("The simulated instrument cannot be started: %1").arg(e.what()));
            return;
        }
    } else {
        FRemembered->SetPort(entry);
    }
    FStatusNotice.clear();
    ShowStatus(QStringLiteral("Opening %1…").arg(QString::fromStdString(entry.Text)));
    FSession->Start(entry);
}

void TMainForm::CloseComPort() {
    if (!FSession->Running()) return;
    FSession->Stop();
    if (!FStatusText.startsWith(QStringLiteral("Stopped"))) ShowStatus(QStringLiteral("Stopped."));
}

void TMainForm::EventSweepEnded(const QString& Message) {
    ShowSweepState();
    ShowStatus(QStringLiteral("Stopped: ") + Message.section(QLatin1Char('\n'), 0, 0));
    FDialogs.Error(Message);
}

void TMainForm::UpdateSweepStatus() {
    if (!FSession->Running()) return;
    const TComThread::TProgress p = FSession->Link().Progress();
    pbSweep->setRange(0, static_cast<int>(std::max<uint32_t>(p.Expected, 1)));
    pbSweep->setValue(static_cast<int>(std::min(p.Received, std::max<uint32_t>(p.Expected, 1))));
    QString text =
        QString::fromStdString(orvi::SweepStatusText(p, FSession->Link().PortText().toStdString()));
    if (const std::optional<TBandOwner> owner = FSession->BandOwner())
        text = TSession::BandOwnerName(*owner) + QStringLiteral("; ") + text;
    // A standard being taken, or a sweep a calibration in use does not cover, comes first; that the
    // sweep is corrected, last.
    if (const QString calibration = FSession->CalibrationStatus(); !calibration.isEmpty())
        text = FMeasure->Corrected() && !FCalibration->Measuring()
                   ? text + QStringLiteral("; ") + calibration
                   : calibration + QStringLiteral("; ") + text;
    // A notice (a reference stored) stays readable through the ticks.
    if (!FStatusNotice.isEmpty()) text = FStatusNotice + QStringLiteral("; ") + text;
    ShowStatus(text);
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
