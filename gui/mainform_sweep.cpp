// SPDX-License-Identifier: GPL-3.0-or-later
// Start and Stop as the window shows them, and the status line. The sweep thread's life and its
// hand-over of each sweep are the sweep link's.
#include "core/request.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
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
    FStatus->Progress()->setVisible(sweeping);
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
    FStatus->ClearNotice();
    FStatus->Show(QStringLiteral("Opening %1…").arg(QString::fromStdString(entry.Text)));
    FSession->Start(entry);
}

void TMainForm::CloseComPort() {
    if (!FSession->Running()) return;
    const QString cancelled = FSession->Stop();
    if (!cancelled.isEmpty())
        FStatus->Show(QStringLiteral("Stopped. ") + cancelled);
    else if (!FStatus->Text().startsWith(QStringLiteral("Stopped")))
        FStatus->Show(QStringLiteral("Stopped."));
}

void TMainForm::EventSweepEnded(const QString& Message) {
    ShowSweepState();
    FStatus->Show(QStringLiteral("Stopped: ") + Message.section(QLatin1Char('\n'), 0, 0));
    FDialogs.Error(Message);
}
