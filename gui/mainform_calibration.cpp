// SPDX-License-Identifier: GPL-3.0-or-later
// The Calibration menu: each standard taken from the next sweeps after the user has connected it, the
// calibration opened, saved and switched on or off; the correction itself is the measurement's.
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

std::function<bool(const QString&)> TMainForm::StandardPromptHook;

namespace {

constexpr std::array<int32_t, 5> kSweepChoices{1, 2, 4, 8, 16};

QString Str(std::string_view S) {
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

const QString kCalibrationFilter = QStringLiteral("Calibrations (*.cal *.txt);;All files (*)");

} // namespace

void TMainForm::CreateCalibrationMenu() {
    FCalibrationMenu = FMenuBar->addMenu(QStringLiteral("&Calibration"));
    FCalibrationMenu->setObjectName("mnuCalibration");
    const std::pair<orvi::TStandard, const char*> steps[] = {{orvi::TStandard::Open, "actMeasureOpen"},
                                                             {orvi::TStandard::Short, "actMeasureShort"},
                                                             {orvi::TStandard::Load, "actMeasureLoad"}};
    for (const auto& [which, name] : steps) {
        const orvi::TStandard standard = which;
        QAction* action = FCalibrationMenu->addAction(
            QStringLiteral("Measure the &%1…").arg(Str(orvi::StandardName(which))), this,
            [this, standard] { MeasureStandard(standard); });
        action->setObjectName(QString::fromLatin1(name));
    }
    QMenu* sweeps = FCalibrationMenu->addMenu(QStringLiteral("S&weeps per standard"));
    sweeps->setObjectName("mnuCalibrationSweeps");
    auto* group = new QActionGroup(sweeps);
    for (const int32_t n : kSweepChoices) {
        QAction* action = sweeps->addAction(QString::number(n), this, [this, n] {
            FRemembered->Set([&](orvi::TPreferences& P) { P.CalibrationSweeps = n; },
                             {orvi::TPrefField::CalibrationSweeps});
        });
        action->setCheckable(true);
        action->setChecked(n == FRemembered->Values().CalibrationSweeps);
        group->addAction(action);
    }
    FCalibrationMenu->addSeparator();
    actUseCalibration = FCalibrationMenu->addAction(QStringLiteral("&Use calibration"), this,
                                                    [this](bool On) { FCalibration->SetUse(On); });
    actUseCalibration->setObjectName("actUseCalibration");
    actUseCalibration->setCheckable(true);
    actUseCalibration->setChecked(FCalibration->Use());
    actUseCalibration->setEnabled(FCalibration->Calibration().has_value());
    FCalibrationMenu->addSeparator();
    QAction* open = FCalibrationMenu->addAction(QStringLiteral("&Open calibration…"), this,
                                                [this] { OpenCalibration(); });
    open->setObjectName("actOpenCalibration");
    QAction* save = FCalibrationMenu->addAction(QStringLiteral("&Save calibration…"), this,
                                                [this] { SaveCalibration(); });
    save->setObjectName("actSaveCalibration");
}

void TMainForm::MeasureStandard(orvi::TStandard Which) {
    const QString name = Str(orvi::StandardName(Which));
    const QString prompt =
        QStringLiteral("Connect the %1 standard to the instrument's port, then press Measure.\n\n"
                       "The next %2 sweeps of %3 - %4 MHz at %5 steps are averaged.")
            .arg(name)
            .arg(FRemembered->Values().CalibrationSweeps)
            .arg(Str(orvi::FormatMHz(FSession->Setting(TRequestField::Start))),
                 Str(orvi::FormatMHz(FSession->Setting(TRequestField::End))))
            .arg(FSession->Setting(TRequestField::Steps));
    bool measure = false;
    if (StandardPromptHook) {
        measure = StandardPromptHook(prompt);
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Measure the %1").arg(name), prompt,
                        QMessageBox::Cancel, this);
        QPushButton* go = box.addButton(QStringLiteral("Measure"), QMessageBox::AcceptRole);
        box.setDefaultButton(go);
        box.exec();
        measure = box.clickedButton() == go;
    }
    if (!measure) return;
    // A standard is taken over the range as set, which a sweep in its place would never reach.
    FSession->SweepRangeAsSet(QStringLiteral("A calibration standard is measured over the range as set"));
    // A sweep on the way began before the standard was connected: the sweeping starts afresh.
    CloseComPort();
    btnStartClick();
    if (!FSession->Running()) return; // the start was refused and said why
    FCalibration->BeginMeasure(
        Which,
        {FSession->Setting(TRequestField::Start), FSession->Setting(TRequestField::End),
         FSession->Setting(TRequestField::Steps), FSession->Setting(TRequestField::DDSClock)},
        FRemembered->Values().CalibrationSweeps);
    UpdateSweepStatus();
}

void TMainForm::OpenCalibration() {
    const QString title = QStringLiteral("Open calibration");
    const QString path = AskOpenFileName(title, kCalibrationFilter);
    if (path.isEmpty()) return;
    const QString refused = FCalibration->Open(path);
    if (!refused.isEmpty()) ShowErrorBox(refused);
}

void TMainForm::SaveCalibration() {
    const QString path =
        AskSaveFileName(QStringLiteral("Save calibration"), FCalibration->FileName(), kCalibrationFilter);
    if (path.isEmpty()) return;
    const QString failure = FCalibration->Save(path);
    if (!failure.isEmpty()) ShowErrorBox(failure);
}

void TMainForm::CalibrationChanged() {
    if (actUseCalibration) {
        actUseCalibration->setEnabled(FCalibration->Calibration().has_value());
        actUseCalibration->setChecked(FCalibration->Use());
    }
    const std::string file = FCalibration->FileName().toStdString();
    const bool use = FCalibration->Use();
    if (file != FRemembered->Values().CalibrationFile || use != FRemembered->Values().UseCalibration)
        FRemembered->Set(
            [&](orvi::TPreferences& P) {
                P.CalibrationFile = file;
                P.UseCalibration = use;
            },
            {orvi::TPrefField::CalibrationFile, orvi::TPrefField::UseCalibration});
}

QString TMainForm::CalibrationStatus() const {
    if (FCalibration->Measuring()) return FCalibration->MeasureText();
    if (!FCalibration->InUse() || !FMeasure->DataAvailable()) return {};
    return Str(FMeasure->CorrectionText());
}
