// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar: File (fed by a snapshot of the screen), View (the Smith chart), Trace (the reference
// trace) and Band (its presets go through the same checks as typed values); Help is mainform_help.cpp's.
#include "bandmenu.h"
#include "calibrationmenu.h"
#include "core/numtext.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/settingsstore.h"
#include "session/signprobe.h"
#include "smithview.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* AddItem(QMenu* Menu, const char* Name, const QString& Text, QKeySequence::StandardKey Key) {
    QAction* action = Menu->addAction(Text);
    action->setObjectName(QString::fromLatin1(Name));
    if (Key != QKeySequence::UnknownKey) action->setShortcut(Key);
    return action;
}

} // namespace

const QString TMainForm::kSavedSweepFilter =
    QStringLiteral("Saved sweeps (*.s1p *.S1P *.csv *.CSV);;All files (*)");

void TMainForm::CreateMenus() {
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName("MenuBar");

    QMenu* file = FMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName("menuFile");
    // A saved sweep shown as if just measured: read-outs, markers, export.
    QAction* openSweep = AddItem(file, "actOpenSweep", QStringLiteral("&Open sweep…"), QKeySequence::Open);
    connect(openSweep, &QAction::triggered, this, [this] { OpenSweep(); });
    actExportSweep = AddItem(file, "actExportSweep", QStringLiteral("&Export sweep…"), QKeySequence::Save);
    actSavePlotImage =
        AddItem(file, "actSavePlotImage", QStringLiteral("Save plot &image…"), QKeySequence::UnknownKey);
    actCopyPlot = AddItem(file, "actCopyPlot", QStringLiteral("&Copy plot"), QKeySequence::Copy);
    file->addSeparator();
    // Off: a Touchstone file holds what the instrument read, unsigned angles.
    actToldSignTouchstone =
        AddItem(file, "actToldSignTouchstone", QStringLiteral("Write the told &sign in Touchstone exports"),
                QKeySequence::UnknownKey);
    actToldSignTouchstone->setCheckable(true);
    file->addSeparator();
    QAction* quit = AddItem(file, "actQuit", QStringLiteral("&Quit"), QKeySequence::Quit);
    // Nothing to export before the first sweep.
    for (QAction* action : {actExportSweep, actSavePlotImage, actCopyPlot})
        action->setEnabled(false);
    connect(actExportSweep, &QAction::triggered, this, [this] { FFiles->ExportSweep(Snapshot()); });
    connect(actSavePlotImage, &QAction::triggered, this, [this] { FFiles->SavePlotImage(Snapshot()); });
    connect(actCopyPlot, &QAction::triggered, this, [this] { FFiles->CopyPlot(Snapshot()); });
    connect(quit, &QAction::triggered, this, [this] { close(); });

    QMenu* view = FMenuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName("mnuView");
    QAction* smith = view->addAction(QStringLiteral("&Smith chart"), this, [this] { ShowSmithChart(); });
    smith->setObjectName("actSmithChart");
    smith->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* tune = view->addAction(QStringLiteral("&Tune"), this, [this] { ShowTuneView(); });
    tune->setObjectName("actTune");
    tune->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    view->addAction(QStringLiteral("&Distance to fault"), this, [this] { ShowDistanceToFault(); })
        ->setObjectName("actDistanceToFault");
    // Zoom's way back, a step per Zoom taken.
    actZoomBack = view->addAction(QStringLiteral("Zoom &back"), this, [this] { ZoomBack(); });
    actZoomBack->setObjectName("actZoomBack");
    actZoomBack->setShortcut(QKeySequence::Back);
    actZoomBack->setEnabled(false);
    CreateAnnotations(view);

    QMenu* trace = FMenuBar->addMenu(QStringLiteral("&Trace"));
    trace->setObjectName("mnuTrace");
    QAction* store =
        trace->addAction(QStringLiteral("&Store as reference"), this, [this] { StoreReference(); });
    store->setObjectName("actStoreReference");
    store->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* open = trace->addAction(QStringLiteral("&Open reference…"), this, [this] { OpenReference(); });
    open->setObjectName("actOpenReference");
    QAction* clear = trace->addAction(QStringLiteral("&Clear reference"), this, [this] { ClearReference(); });
    clear->setObjectName("actClearReference");
    trace->addSeparator();
    QAction* probe =
        trace->addAction(QStringLiteral("Tell the sign with a series &part…"), this, [this] { ProbeSign(); });
    probe->setObjectName("actProbeSign");
    // For noisy loads: the sweep shown is the average of the last ones of the same request.
    trace->addSeparator();
    QMenu* average = trace->addMenu(QStringLiteral("Running &average"));
    average->setObjectName("mnuAverage");
    auto* depths = new QActionGroup(average);
    for (const int32_t n : {1, 2, 4, 8, 16}) {
        QAction* action =
            average->addAction(n == 1 ? QStringLiteral("Off") : QStringLiteral("%1 sweeps").arg(n), this,
                               [this, n] { FMeasure->SetAveraging(n); });
        action->setCheckable(true);
        action->setChecked(n == FMeasure->Averaging());
        depths->addAction(action);
    }

    FCalibrationMenu = new TCalibrationMenu(*FMenuBar, *FSession, *FRemembered, FDialogs,
                                            {[this] {
                                                 CloseComPort();
                                                 btnStartClick();
                                             },
                                             [this] { UpdateSweepStatus(); }},
                                            this);

    // The user's own band list lies in the settings folder, also when this window keeps nothing.
    const QString settingsFile =
        FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName();
    FBands = new TBandMenu(FMenuBar, QFileInfo(settingsFile).absolutePath() + QStringLiteral("/bands.txt"),
                           FRemembered->Values().IaruRegion);
    FMenuBar->addMenu(FBands->Menu());
    connect(FBands, &TBandMenu::RangeChosen, this,
            [this](int32_t Start, int32_t End) { ApplyBand(Start, End); });
    connect(FBands, &TBandMenu::RegionChosen, this, [this](int Region) {
        FRemembered->Set([&](orvi::TPreferences& P) { P.IaruRegion = Region; },
                         {orvi::TPrefField::IaruRegion});
    });

    CreateHelpMenu();
}

int TMainForm::MenuHeight(int Width) const {
    // A menu bar the platform shows outside the window takes no room in it.
    return FMenuBar->isNativeMenuBar() ? 0 : FMenuBar->heightForWidth(Width);
}

void TMainForm::EnableExport() {
    for (QAction* action : {actExportSweep, actSavePlotImage, actCopyPlot})
        action->setEnabled(FMeasure->DataAvailable());
}

TScreenSnapshot TMainForm::Snapshot() const {
    if (!FMeasure->DataAvailable()) return {};
    // A saved sweep came from its file, not from the port, and had no calibration applied here.
    const bool signedAngles = actToldSignTouchstone->isChecked();
    return {[this, signedAngles](orvi::TExportKind Kind) {
                return FSession->ExportSweep(Kind, signedAngles, orvi::ExportTime());
            },
            ComposedPicture()};
}

void TMainForm::StoreReference() {
    const TReferenceTrace::TOutcome outcome = FReference->Store(FMeasure->Points());
    if (!outcome.Error.isEmpty())
        FDialogs.Error(outcome.Error);
    else
        ShowNotice(QStringLiteral("Reference stored: %1 points, %2\u2013%3 MHz")
                       .arg(FReference->Points().size())
                       .arg(QString::fromStdString(orvi::FormatMHz(FMeasure->Request().StartKHz)),
                            QString::fromStdString(orvi::FormatMHz(FMeasure->Request().EndKHz))));
}

void TMainForm::OpenReference() {
    const QString title = QStringLiteral("Open reference");
    const QString path = FDialogs.AskOpenFileName(title, kSavedSweepFilter);
    if (!path.isEmpty()) OpenReferenceFile(path);
}

void TMainForm::OpenReferenceFile(const QString& Path) {
    const TReferenceTrace::TOutcome outcome = FReference->Open(Path);
    if (!outcome.Error.isEmpty())
        FDialogs.Error(outcome.Error);
    else
        ShowNotice(QStringLiteral("Reference opened: %1, %2").arg(FReference->Name(), FReference->Summary()));
    if (!outcome.Warning.isEmpty()) FDialogs.Warning(outcome.Warning);
}

void TMainForm::ClearReference() {
    FReference->Clear();
    ShowNotice(QStringLiteral("Reference cleared"));
}

void TMainForm::ProbeSign() {
    const QString text = QStringLiteral(
        "Put a capacitor or an inductor in series at the instrument's port; the next sweep tells the sign "
        "of X where the part's reactance is large enough to tell it. The sweep on screen is the one "
        "without the part: keep the range and steps as they are.");
    const std::optional<orvi::TProbe> part = FDialogs.AskProbe(text);
    if (!part) return;
    const QString refused = FSession->Probe().Arm(*part);
    if (!refused.isEmpty()) FDialogs.Error(refused);
}

void TMainForm::ShowSmithChart() {
    if (!FSmith) {
        FSmith = new TSmithView(*FSession, this);
        FSmith->setWindowFlag(Qt::Tool);
    }
    FSmith->show();
    FSmith->raise();
    FSmith->activateWindow();
}
