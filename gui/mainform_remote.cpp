// SPDX-License-Identifier: GPL-3.0-or-later
// Remote control as the window shows it: File > Remote control…, the status line's word of it, and
// the runs a remote client starts on the port chosen.
#include "core/request.h"
#include "fileactions.h"
#include "mainform.h"
#include "remembered.h"
#include "remotecontrol.h"

#include <QComboBox>

void TMainForm::SetRemoteControl(TRemoteControl* Remote) {
    FRemote = Remote;
    connect(FRemote, &TRemoteControl::StateChanged, this,
            [this] { FStatus->SetServed(FRemote->StateText()); });
    const std::string remembered = FRemembered->Values().RemoteListen;
    if (FRemote->ServedAt().isEmpty() && !remembered.empty()) {
        if (const std::string refusal = FRemote->Serve(remembered); !refusal.empty())
            FStatus->Notice(QStringLiteral("Remote control not served: ") + QString::fromStdString(refusal));
    }
    FStatus->SetServed(FRemote->StateText());
}

void TMainForm::RemoteControlClick() {
    if (!FRemote) {
        FDialogs.Error(QStringLiteral("This program has no remote control."));
        return;
    }
    const QString served = FRemote->ServedAt();
    const std::optional<QString> listen = FDialogs.AskListen(
        QStringLiteral("Serve SCPI commands over TCP at [ADDRESS:]PORT (127.0.0.1 unless an address is "
                       "given; any other address lets every host that reaches it drive the instrument). "
                       "Empty: not served."),
        served.isEmpty() ? QStringLiteral("5025") : served);
    if (!listen) return;
    if (listen->isEmpty()) {
        FRemote->Close();
    } else if (const std::string refusal = FRemote->Serve(listen->toStdString()); !refusal.empty()) {
        FDialogs.Error(QString::fromStdString(refusal));
        return;
    }
    FRemembered->Set([&](orvi::TPreferences& P) { P.RemoteListen = listen->toStdString(); },
                     {orvi::TPrefField::RemoteListen});
}

QString TMainForm::ExportFolder() const {
    return TFileActions::ExportFolder(*FRemembered);
}

std::string TMainForm::StartRun() {
    if (FSession->Running()) return "a run is going";
    if (cbComPort->currentIndex() < 0 || cbComPort->currentIndex() >= static_cast<int>(FPorts.Entries.size()))
        return "no serial port is selected in the window";
    if (const std::string words = orvi::CheckFrequencyWords(FSession->Setting(TRequestField::Start),
                                                            FSession->Setting(TRequestField::End),
                                                            FSession->Setting(TRequestField::DDSClock));
        !words.empty())
        return words;
    OpenComPort();
    ShowSweepState();
    return FSession->Running() ? std::string() : std::string("the run did not start");
}
