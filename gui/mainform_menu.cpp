// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar: File, View (the tool views, Zoom back, the frequency axis, the scales), Markers, Trace,
// Calibration, Band (its presets go through the same checks as typed values) and Help, most of them classes
// of their own.
#include "bandmenu.h"
#include "calibrationmenu.h"
#include "core/numtext.h"
#include "filemenu.h"
#include "guides.h"
#include "logbookview.h"
#include "mainform.h"
#include "markermenu.h"
#include "plotview.h"
#include "remembered.h"
#include "scalemenu.h"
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

void TMainForm::CreateMenus() {
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName("MenuBar");

    new TFileMenu(*FMenuBar, *FSession, *FRemembered, FDialogs,
                  {[this] { return ComposedPicture(); }, [this](const QString& Path) { OpenSweepFile(Path); },
                   [this] { close(); }, [this] { RemoteControlClick(); }},
                  this);

    // The logbook lies in the settings folder, to be backed up with it.
    const QString logbookRoot = TLogbook::RootBeside(
        FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName());
    if (QMenu* file = FMenuBar->findChild<QMenu*>(QStringLiteral("menuFile"))) {
        auto* logbook = new QAction(QStringLiteral("&Logbook…"), file);
        logbook->setObjectName("actLogbook");
        logbook->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
        file->insertAction(findChild<QAction*>(QStringLiteral("actQuit")), logbook);
        connect(logbook, &QAction::triggered, this, [this, logbookRoot] {
            const bool first = !FLogbook;
            if (first) {
                FLogbook = new TLogbookView(
                    *FSession, logbookRoot, [this](const QString& Path) { OpenSweepFile(Path); }, this);
                connect(FLogbook, &TSessionView::Refused, this,
                        [this](const QString& Message) { FDialogs.Error(Message); });
            }
            ShowToolWindow(*FLogbook, *this, first);
        });
    }

    QMenu* view = FMenuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName("mnuView");
    // The user's own cable list lies in the settings folder, as the band list does.
    const QString settingsFolder =
        QFileInfo(FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName())
            .absolutePath();
    auto* tools = new TToolViews(*this, *FSession, FDialogs, settingsFolder + QStringLiteral("/cables.txt"),
                                 *FMatchOverlay);
    tools->AddTo(*view);
    // Zoom's way back, a step per Zoom taken.
    actZoomBack = view->addAction(QStringLiteral("Zoom &back"), this, [this] { ZoomBack(); });
    actZoomBack->setObjectName("actZoomBack");
    actZoomBack->setShortcut(QKeySequence::Back);
    actZoomBack->setEnabled(false);
    // Under the plot; off, the plot is as it was without it.
    actFrequencyAxis = view->addAction(QStringLiteral("&Frequency axis"));
    actFrequencyAxis->setObjectName("actFrequencyAxis");
    actFrequencyAxis->setCheckable(true);
    actFrequencyAxis->setChecked(FRemembered->Values().FrequencyAxis);
    connect(actFrequencyAxis, &QAction::toggled, this, [this](bool On) {
        FRemembered->Set([&](orvi::TPreferences& P) { P.FrequencyAxis = On; },
                         {orvi::TPrefField::FrequencyAxis});
        InternalProcessData();
    });

    // Off, the axis is linear as it always was; a sweep from 0 Hz keeps it linear.
    QAction* log = view->addAction(QStringLiteral("&Logarithmic frequency axis"));
    log->setObjectName("actLogFrequency");
    log->setCheckable(true);
    log->setChecked(FRemembered->Values().LogFrequency);
    connect(log, &QAction::toggled, this, [this](bool On) {
        FRemembered->Set([&](orvi::TPreferences& P) { P.LogFrequency = On; },
                         {orvi::TPrefField::LogFrequency});
        InternalProcessData();
    });
    // The scales' tops, as the plot's own menu on a scale's title offers them.
    QMenu* scales = view->addMenu(QStringLiteral("&Scales"));
    scales->setObjectName("mnuScales");
    connect(scales, &QMenu::aboutToShow, this, [this, scales] {
        const orvi::TPreferences& now = FRemembered->Values();
        FillScaleMenu(
            *scales, {now.SwrTop, now.ImpedanceTop}, [this] { return FPlotView->FittingTops(); },
            [this](TScaleChoice Choice) { SetScaleTops(Choice.SwrTop, Choice.ImpedanceTop); });
    });

    new TMarkerMenu(
        *FMenuBar, *FSession, FDialogs, *FMovable[orvi::mvValues],
        [this] { FPlotView->setFocus(Qt::ShortcutFocusReason); },
        [this](const QString& Text) { FStatus->Notice(Text); }, this);

    FTraceMenu = new TTraceMenu(
        *FMenuBar, *FSession, FDialogs, [this](const QString& Text) { FStatus->Notice(Text); },
        [tools] { tools->ShowMatch(); }, settingsFolder + QStringLiteral("/cables.txt"), this);

    new TCalibrationMenu(*FMenuBar, *FSession, *FRemembered, FDialogs,
                         {[this] {
                              CloseComPort();
                              btnStartClick();
                          },
                          [this] { FStatus->Update(); }},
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

void TMainForm::SetScaleTops(double SwrTop, double ImpedanceTop) {
    FRemembered->Set(
        [&](orvi::TPreferences& P) {
            P.SwrTop = SwrTop;
            P.ImpedanceTop = ImpedanceTop;
        },
        {orvi::TPrefField::SwrTop, orvi::TPrefField::ImpedanceTop});
    InternalProcessData();
}
