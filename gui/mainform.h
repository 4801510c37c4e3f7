// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"
#include "core/portlist.h"
#include "core/reactancesign.h"
#include "core/readouts.h"
#include "core/vnalist.h"
#include "core/windowlayout.h"
#include "dialogs.h"
#include "plotview.h"
#include "session/session.h"
#include "statusline.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QScreen;
class TBandEdgesLabel;
class TBandMenu;
class TCalculator;
class TCalibrationState;
class TMatchOverlay;
class TMeasurement;
class TReferenceTrace;
class TRemembered;
class TRemoteControl;
class TSignProbe;
class TLogbookView;
class TTraceMenu;
class TValueRows;

// What the command line adds to the port list.
struct TStartOptions {
    std::vector<std::string> ExtraPorts; // device paths named with --port
    // Starts the built-in simulated instrument, once, and gives the path of its port; throws
    // std::exception with the reason when it cannot. Empty in builds without the simulator.
    std::function<std::string()> StartDemo;
    bool PreferDemo = false;   // --demo: the demo is the preselected port
    std::string ReferencePath; // a saved sweep to open as the reference trace at start
    std::string SweepPath;     // a saved sweep to show as the sweep on screen at start
    std::string SettingsFile;  // the remembered values; empty: start values, nothing kept
};

// The program's one window: its controls and their layout, the edit handlers, the processing pass of
// each sweep, zoom, the L/C calculator and the status line. Handlers carry the names of the controls
// and events they serve. The plot with its markers by hand is a widget of its own (TPlotView). What
// is not a widget lives in parts of its own: the sweep link (the sweep thread and its hand-over), the
// measurement (the sweep on screen, converted), the reference trace, the band menu, the remembered
// values and the File menu's actions.
//
// Its controls are found by object name (the control's name, e.g. "btnStart", "eFstart", "cbSWR",
// "lblStatus", "Panel") and driven with input events; what it shows is read through the methods
// below.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Posted to the session after each delivered sweep.
    static constexpr int VNA_PROCESSDATA = TSession::VNA_PROCESSDATA;

    explicit TMainForm(const TStartOptions& Options = {}, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // The measuring session the window shows.
    TSession& Session() { return *FSession; }
    const TSession& Session() const { return *FSession; }

    // ---- what the window shows (GUI thread) ----
    // The points of the sweep on screen.
    const TVNAList& Points() const;
    // The whole status text; the label may show it elided.
    QString StatusText() const { return FStatus->Text(); }
    // Pixel columns of the marker lines; -1 for a marker that is off.
    int Marker1Column() const { return FPlotView->MarkerColumn(FSession->Markers().Index(1)); }
    int Marker2Column() const { return FPlotView->MarkerColumn(FSession->Markers().Index(2)); }
    int MarkerLowSWRColumn() const { return FPlotView->MarkerColumn(FSession->LowSWRIndex()); }
    // The plot with the marker lines, as the panel shows it.
    QImage ComposedPicture() const { return FPlotView->Picture(); }

    // ---- remote control ----
    // The server File > Remote control… starts and stops; none: the item says there is none. The
    // remembered place is served at once, unless Remote serves already.
    void SetRemoteControl(TRemoteControl* Remote);
    // Starts a run on the port chosen, as Start does, for a remote client; the refusal, or empty.
    std::string StartRun();
    // The folder File > Export sweep… proposes: the last export's, or the documents folder.
    QString ExportFolder() const;

    // Fits the window into the available area of that screen: no larger than the area, centred in
    // it, never beyond its edges, and asking for no more than the area as its minimum size.
    void PlaceOnScreen(const QScreen* Screen);

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;

private:
    // ---- building (mainform.cpp) ----
    void CreateControls();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    // The remembered values into the controls and the request.
    void ApplyPreferences();
    void BuildPortList();
    void AnchorControls();
    // Scroll bars for an area smaller than every control needs; the last resort on tiny screens.
    void CreateScrollBars();
    // The minimum size for a screen with Room for the window inside its frame.
    void ApplyMinimumSize(QSize Room);
    // The stored size and place, kept inside the visible screen.
    void RestoreGeometry();

    // ---- menus (mainform_menu.cpp) ----
    void CreateMenus();
    // The menu bar's height in a window of that width.
    int MenuHeight(int Width) const;

    // File > Remote control…: asks where to serve, and serves there or stops.
    void RemoteControlClick();

    // Shows the file's sweep as if it had just been measured, until Start; a refused file leaves
    // everything as it was.
    void OpenSweepFile(const QString& Path);

    // ---- settings edits (mainform_settings.cpp) ----
    void eFstartExit();
    void eFendExit();
    void eFstartEndKeyPress(QLineEdit* Sender, QChar& Key);
    void eStepsExit();
    void eDDSFreqExit();
    void eDDSFreqKeyPress(QLineEdit* Sender, QChar& Key);
    void eCalRLExit();
    void eCalRLKeyPress(QLineEdit* Sender, QChar& Key);
    void eCorLExit();
    void eCorLKeyPress(QLineEdit* Sender, QChar& Key);
    // The check and store of a request setting that typed values and band presets share: Text is
    // checked as the field's edit checks it; a refused value is answered and the edit shows the value
    // in use again; an accepted one goes into the request and is remembered.
    bool AcceptSetting(TRequestField Field, const std::string& Text);
    // The request changed: it is remembered, and the edits follow.
    void RequestChanged();
    // A band preset: Start and End through the same checks as typed values; true when both were taken.
    bool ApplyBand(int32_t StartKHz, int32_t EndKHz);
    // A refused value: the message first, then the edit shows what is stored and keeps the focus.
    void Refuse(QLineEdit* Edit, const std::string& Message, const std::string& Stored);

    // ---- the processing pass and read-outs (mainform_process.cpp) ----
    // What the session changed, shown.
    void SessionChanged(TSession::TChanges What);
    void InternalProcessData();
    // The plot and the read-outs drawn from the session as it is.
    void ShowSession();
    void cbPlotClick();
    void rbCalcLClick();

    void btnZoomClick();
    // Returns to the range before the last Zoom.
    void ZoomBack();
    // The plot's SWR and impedance tops, remembered, and the plot drawn with them.
    void SetScaleTops(double SwrTop, double ImpedanceTop);

    // ---- Start, Stop and the status line (mainform_sweep.cpp) ----
    void btnStartClick();
    void OpenComPort();
    void CloseComPort();
    // A run ended on its own (open failed, device gone): go idle, tell the user.
    void EventSweepEnded(const QString& Message);
    // Button, port list and Zoom as they belong to the current state (idle or sweeping).
    void ShowSweepState();

    // ---- controls used after building ----
    QMenuBar* FMenuBar = nullptr;
    QWidget* FDesign = nullptr; // the design area below the menu bar, parent of every control
    QPushButton* btnStart = nullptr;
    QComboBox* cbComPort = nullptr;
    QLineEdit* eSteps = nullptr;
    QLineEdit* eCalRL = nullptr;
    QLineEdit* eDDSFreq = nullptr;
    QPushButton* btnZoom = nullptr;
    TPlotView* FPlotView = nullptr; // the plot, "Panel"
    QLineEdit* eFstart = nullptr;
    QLineEdit* eFend = nullptr;
    std::array<QCheckBox*, cvCount> FCurveBoxes{}; // in the order of the curve table
    std::unique_ptr<TValueRows> FValueRows;
    TCalculator* FCalculator = nullptr;
    // Sweep status right of Zoom: progress of the reply in flight and one line of text.
    TStatusLine* FStatus = nullptr;
    // The controls that anchoring moves, in the order of orvi::TMovable.
    std::array<QWidget*, orvi::mvCount> FMovable{};
    // The other controls with their places in the form description, moved only by scrolling.
    std::vector<std::pair<QWidget*, QPoint>> FFixed;
    QScrollBar* FScrollX = nullptr;
    QScrollBar* FScrollY = nullptr;

    // ---- the parts that are not widgets ----
    TDialogs FDialogs{*this};
    TStartOptions FOptions;
    TRemembered* FRemembered;
    TSession* FSession;
    TMatchOverlay* FMatchOverlay; // the matching network shown over the sweep
    TBandMenu* FBands = nullptr;
    TTraceMenu* FTraceMenu = nullptr;
    TLogbookView* FLogbook = nullptr;
    TRemoteControl* FRemote = nullptr;
    bool FInPass = false;        // inside InternalProcessData: the session's news are shown at its end
    QString FMemoriesProblem;    // what was wrong with the memories kept, said at the first show
    QString FCalibrationProblem; // why the remembered calibration was not opened, said at the first show
    QAction* actZoomBack = nullptr;
    QAction* actFrequencyAxis = nullptr;
    TBandEdgesLabel* lblBandEdges = nullptr;              // the band of the SWR dip, below the plot
    std::vector<std::pair<int32_t, int32_t>> FZoomedFrom; // the ranges (start, end) before each Zoom

    // ---- window state ----
    // The port list as built by FormShow; entry i of cbComPort carries FPorts.Entries[i].
    orvi::PortList FPorts;
    int FDemoIndex = -1; // the entry of the simulated instrument, started when first swept
    // A size the screen forced on the window (smaller than the user's); not kept as the user's.
    std::optional<QSize> FForcedSize;
    bool FWasShown = false;
};
