// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibrationmenu.h"

#include "core/numtext.h"
#include "core/preferences.h"
#include "core/settings.h"
#include "dialogs.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/session.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr std::array<int32_t, 5> kSweepChoices{1, 2, 4, 8, 16};

QString Str(std::string_view S) {
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

const QString kCalibrationFilter = QStringLiteral("Calibrations (*.cal *.txt);;All files (*)");

} // namespace

TCalibrationMenu::TCalibrationMenu(QMenuBar& Bar, TSession& Session, TRemembered& Remembered,
                                   const TDialogs& Dialogs, TWindow Window, QObject* Parent)
    : QObject(Parent), FSession(Session), FRemembered(Remembered), FDialogs(Dialogs),
      FWindow(std::move(Window)) {
    TCalibrationState& calibration = FSession.Calibration();
    QMenu* menu = Bar.addMenu(QStringLiteral("&Calibration"));
    menu->setObjectName("mnuCalibration");
    const std::pair<orvi::TStandard, const char*> steps[] = {{orvi::TStandard::Open, "actMeasureOpen"},
                                                             {orvi::TStandard::Short, "actMeasureShort"},
                                                             {orvi::TStandard::Load, "actMeasureLoad"}};
    for (const auto& [which, name] : steps) {
        const orvi::TStandard standard = which;
        QAction* action =
            menu->addAction(QStringLiteral("Measure the &%1…").arg(Str(orvi::StandardName(which))), this,
                            [this, standard] { MeasureStandard(standard); });
        action->setObjectName(QString::fromLatin1(name));
    }
    QMenu* sweeps = menu->addMenu(QStringLiteral("S&weeps per standard"));
    sweeps->setObjectName("mnuCalibrationSweeps");
    auto* group = new QActionGroup(sweeps);
    for (const int32_t n : kSweepChoices) {
        QAction* action = sweeps->addAction(QString::number(n), this, [this, n] {
            FRemembered.Set([&](orvi::TPreferences& P) { P.CalibrationSweeps = n; },
                            {orvi::TPrefField::CalibrationSweeps});
        });
        action->setCheckable(true);
        action->setChecked(n == FRemembered.Values().CalibrationSweeps);
        group->addAction(action);
    }
    menu->addSeparator();
    actUseCalibration = menu->addAction(QStringLiteral("&Use calibration"), this,
                                        [&calibration](bool On) { calibration.SetUse(On); });
    actUseCalibration->setObjectName("actUseCalibration");
    actUseCalibration->setCheckable(true);
    actUseCalibration->setChecked(calibration.Use());
    actUseCalibration->setEnabled(calibration.Calibration().has_value());
    menu->addSeparator();
    QAction* open = menu->addAction(QStringLiteral("&Open calibration…"), this, [this] { Open(); });
    open->setObjectName("actOpenCalibration");
    QAction* save = menu->addAction(QStringLiteral("&Save calibration…"), this, [this] { Save(); });
    save->setObjectName("actSaveCalibration");
    connect(&calibration, &TCalibrationState::Changed, this, [this] { CalibrationChanged(); });
    connect(&calibration, &TCalibrationState::StandardRefused, this,
            [this](const QString& Why) { FDialogs.Error(Why); });
}

void TCalibrationMenu::MeasureStandard(orvi::TStandard Which) {
    const QString name = Str(orvi::StandardName(Which));
    const QString prompt =
        QStringLiteral("Connect the %1 standard to the instrument's port, then press Measure.\n\n"
                       "The next %2 sweeps of %3 - %4 MHz at %5 steps are averaged.")
            .arg(name)
            .arg(FRemembered.Values().CalibrationSweeps)
            .arg(Str(orvi::FormatMHz(FSession.Setting(TRequestField::Start))),
                 Str(orvi::FormatMHz(FSession.Setting(TRequestField::End))))
            .arg(FSession.Setting(TRequestField::Steps));
    if (!FDialogs.AskStandardConnected(QStringLiteral("Measure the %1").arg(name), prompt)) return;
    // A standard is taken over the range as set, which a sweep in its place would never reach.
    FSession.SweepRangeAsSet(QStringLiteral("A calibration standard is measured over the range as set"));
    // A sweep on the way began before the standard was connected: the sweeping starts afresh.
    FWindow.StartAfresh();
    if (!FSession.Running()) return; // the start was refused and said why
    FSession.Calibration().BeginMeasure(
        Which,
        {FSession.Setting(TRequestField::Start), FSession.Setting(TRequestField::End),
         FSession.Setting(TRequestField::Steps), FSession.Setting(TRequestField::DDSClock)},
        FRemembered.Values().CalibrationSweeps);
    FWindow.Measuring();
}

void TCalibrationMenu::Open() {
    const QString path = FDialogs.AskOpenFileName(QStringLiteral("Open calibration"), kCalibrationFilter);
    if (path.isEmpty()) return;
    const QString refused = FSession.Calibration().Open(path);
    if (!refused.isEmpty()) FDialogs.Error(refused);
}

void TCalibrationMenu::Save() {
    TCalibrationState& calibration = FSession.Calibration();
    const QString path = FDialogs.AskSaveFileName(QStringLiteral("Save calibration"), calibration.FileName(),
                                                  kCalibrationFilter);
    if (path.isEmpty()) return;
    const QString failure = calibration.Save(path);
    if (!failure.isEmpty()) FDialogs.Error(failure);
}

void TCalibrationMenu::CalibrationChanged() {
    const TCalibrationState& calibration = FSession.Calibration();
    actUseCalibration->setEnabled(calibration.Calibration().has_value());
    actUseCalibration->setChecked(calibration.Use());
    const std::string file = calibration.FileName().toStdString();
    const bool use = calibration.Use();
    if (file != FRemembered.Values().CalibrationFile || use != FRemembered.Values().UseCalibration)
        FRemembered.Set(
            [&](orvi::TPreferences& P) {
                P.CalibrationFile = file;
                P.UseCalibration = use;
            },
            {orvi::TPrefField::CalibrationFile, orvi::TPrefField::UseCalibration});
}
