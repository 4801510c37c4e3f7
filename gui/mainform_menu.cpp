// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar: File (fed by a snapshot of the screen), View (the Smith chart), Trace (the reference
// trace) and Band (its presets go through the same checks as typed values); Help is mainform_help.cpp's.
#include "bandmenu.h"
#include "calibrationmenu.h"
#include "core/numtext.h"
#include "guides.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/settingsstore.h"
#include "session/signprobe.h"
#include "toolviews.h"
#include "tracemenu.h"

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
    // The user's own cable list lies in the settings folder, as the band list does.
    const QString settingsFolder =
        QFileInfo(FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName())
            .absolutePath();
    (new TToolViews(*this, *FSession, FDialogs, settingsFolder + QStringLiteral("/cables.txt")))
        ->AddTo(*view);
    // Zoom's way back, a step per Zoom taken.
    actZoomBack = view->addAction(QStringLiteral("Zoom &back"), this, [this] { ZoomBack(); });
    actZoomBack->setObjectName("actZoomBack");
    actZoomBack->setShortcut(QKeySequence::Back);
    actZoomBack->setEnabled(false);
    CreateAnnotations(view);

    FTraceMenu = new TTraceMenu(
        *FMenuBar, *FSession, FDialogs, [this](const QString& Text) { ShowNotice(Text); }, this);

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

    new TGuides(*FMenuBar, *FSession, *FRemembered, FDialogs, this);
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
    const bool signedAngles = actToldSignTouchstone->isChecked();
    return {[this, signedAngles](orvi::TExportKind Kind) {
                return FSession->ExportSweep(Kind, signedAngles, orvi::ExportTime());
            },
            ComposedPicture()};
}
