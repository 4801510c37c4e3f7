#pragma once

#include "core/bands.h"
#include "core/conversion.h"
#include "core/portlist.h"
#include "core/preferences.h"
#include "core/readouts.h"
#include "core/vnalist.h"
#include "core/windowlayout.h"
#include "plotrenderer.h"
#include "sweepowner.h"

#include <QEvent>
#include <QImage>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
class QTimer;
class TComThread;
class TPanelPlus;
class TQtDispatcher;
class TSettingsStore;

// What the command line adds to the port list.
struct TStartOptions {
    std::vector<std::string> ExtraPorts; // device paths named with --port
    std::string DemoPort;                // slave path of the built-in simulated instrument, if any
    std::string ReferencePath;           // a saved sweep to open as the reference trace at start
    std::string SettingsFile;            // the remembered values; empty: start values, nothing kept
};

// The program's one window. Handlers carry the names of the controls and events they serve.
//
// Its controls are found by object name (the control's name, e.g. "btnStart", "eFstart", "cbSWR",
// "lblStatus", "Panel") and driven with input events; what it shows is read through the methods
// below. The sweep thread reaches it only through TSweepOwner.
class TMainForm : public QWidget, public TSweepOwner {
    Q_OBJECT

public:
    // Posted to itself after each delivered sweep.
    static constexpr int VNA_PROCESSDATA = 1025;

    explicit TMainForm(const TStartOptions& Options = {}, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // Every error box goes through here, so that tests can answer it. The hook, when set, replaces
    // the modal box; it gets the message text.
    static std::function<void(const QString&)> ErrorBoxHook;
    // The same for the boxes that tell something without refusing it (a value that was changed to be
    // shown, lines left out of the band list).
    static std::function<void(const QString&)> WarningBoxHook;
    // When set, replaces the dialog that picks a file to open as the reference; it gets the dialog's
    // title and gives the chosen path, empty for none.
    static std::function<QString(const QString&)> OpenFileNameHook;
    // Every save dialog goes through here, so that tests can answer it. The hook, when set, replaces
    // the dialog: it gets the caption, the proposed path and the file types, and returns the chosen
    // path (empty: cancelled).
    static std::function<QString(const QString& Caption, const QString& Proposed, const QString& Filter)>
        SaveFileNameHook;

    // ---- TSweepOwner, called on the sweep thread ----
    // The settings for the next request, read under CS.
    TScanParameters CheckingNewScanParameters() override;
    // Takes one sweep over under CS and posts VNA_PROCESSDATA.
    void ProcessData(const TScanParameters& Request, const uint8_t* Buf) override;
    // The run ended on its own; posts VNA_SWEEPENDED.
    void SweepEnded(TComThread* Thread) override;

    // ---- what the window shows (GUI thread) ----
    // The points of the sweep on screen.
    const TVNAList& Points() const { return FVNAList; }
    bool IsSweeping() const { return ComThread != nullptr; }
    // Sweeps the running sweep thread has delivered; 0 while idle.
    uint64_t SweepsDelivered() const;
    // The whole status text; the label may show it elided.
    QString StatusText() const;
    // Pixel columns of the marker lines; -1 for a marker that is off.
    int Marker1X() const { return MarkerColumn(FMarker1X); }
    int Marker2X() const { return MarkerColumn(FMarker2X); }
    int MarkerLowSWRX() const { return MarkerColumn(FMarkerLowSWRX); }
    // The plot with the marker lines, as the panel shows it.
    QImage ComposedPicture() const { return FPlot.Picture(); }
    // Start, end, steps and DDS step of the sweep on screen.
    TScanParameters ShownSweep() const { return FShown; }
    // The reference trace, ascending in frequency; empty when there is none.
    const std::vector<TVNAEntry>& ReferencePoints() const { return FReference; }

    // Fits the window into the available area of that screen: no larger than the area, centred in
    // it, never beyond its edges, and asking for no more than the area as its minimum size.
    void PlaceOnScreen(const QScreen* Screen);

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Posted to itself when a sweep thread ends on its own; the window then joins it.
    static constexpr int VNA_SWEEPENDED = VNA_PROCESSDATA + 1;
    // Carries the thread that ended on its own to the GUI thread.
    class TSweepEndedEvent : public QEvent {
    public:
        explicit TSweepEndedEvent(const TComThread* Thread)
            : QEvent(static_cast<QEvent::Type>(VNA_SWEEPENDED)), FThread(Thread) {}
        const TComThread* Thread() const { return FThread; }

    private:
        const TComThread* FThread;
    };

    // One settings edit: its key filter and its check-and-store when the focus leaves it.
    struct TEditBinding {
        QLineEdit* Edit;
        void (TMainForm::*KeyPress)(QLineEdit* Sender, QChar& Key);
        void (TMainForm::*Exit)();
    };

    // The ten value labels of one read-out row.
    using TValueRow = std::array<QLabel*, orvi::vcCount>;

    // ---- handlers and operations ----
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void EventProcessData();
    void cbPlotClick();
    void btnStartClick();
    void eFstartExit();
    void eFendExit();
    void eFstartEndKeyPress(QLineEdit* Sender, QChar& Key);
    void eStepsExit();
    void eDDSFreqExit();
    void eDDSFreqKeyPress(QLineEdit* Sender, QChar& Key);
    void eCalRLExit();
    void eCalRLKeyPress(QLineEdit* Sender, QChar& Key);
    void OpenComPort();
    void CloseComPort();
    void InternalProcessData();
    void eCorLExit();
    void eCorLKeyPress(QLineEdit* Sender, QChar& Key);
    void rbCalcLClick();
    void PanelResize();
    void InternalPaint();
    void PaintScale();
    void PaintCurves();
    TCurveSelection TickedCurves() const;
    void FillValueRows();
    void PanelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnZoomClick();
    // Sweep status right of Zoom, refreshed by a timer while sweeping.
    void UpdateSweepStatus();
    // A sweep thread ended on its own (open failed, device gone): join it, go idle, tell the user.
    void EventSweepEnded(const TComThread* Thread);
    // Button, port list and Zoom as they belong to the current state (idle or sweeping).
    void ShowSweepState();

    // ---- menus (mainform_menu.cpp; the trace and band menus in mainform_trace.cpp) ----
    // The menu bar's height in a window of that width.
    int MenuHeight(int Width) const;
    // The sweep on screen as a Touchstone or CSV file, by the chosen name's extension.
    void ExportSweep();
    // The composed plot as a PNG file, or on the clipboard.
    void SavePlotImage();
    void CopyPlot();
    // The save dialog, or the hook that answers it; empty when cancelled.
    QString AskSaveFileName(const QString& Caption, const QString& Proposed, const QString& Filter);
    // Where a save dialog starts, with the proposed file name.
    QString ProposedPath(const QString& FileName) const;
    void EnableExport();

    // ---- remembered values (mainform_remember.cpp) ----
    // Reads them (when the start options name a settings file) and shows them in the controls.
    void ApplyPreferences();
    // Writes one accepted value of FPrefs.
    void Remember(std::initializer_list<orvi::TPrefField> Fields);
    void RememberPort(const orvi::PortEntry& Entry);
    void RememberCurves();
    // A file was written there: the next save dialog starts in its folder.
    void RememberExportFolder(const QString& Path);
    // The stored size and place, kept inside the visible screen.
    void RestoreGeometry();
    void GeometryChanged();
    void RememberGeometry();

    void ShowErrorBox(const QString& Message);
    void ShowWarningBox(const QString& Message);

    void CreateMenus();
    // Trace: store, open and clear the reference trace.
    void CreateTraceMenu(QMenuBar* Bar);
    // Band: the presets of the chosen IARU region and the full range.
    void CreateBandMenu(QMenuBar* Bar);
    void StoreReference();
    void OpenReference();
    // Reads the file as the reference; a refused file leaves the reference as it was.
    void OpenReferenceFile(const QString& Path);
    void ClearReference();
    void PaintReference();
    // The reference's values at the markers, as hints on the marker rows.
    void ShowReferenceAtMarkers();
    void SetIaruRegion(int Region);
    void FillBandMenu();
    // Start and End as if typed into their edits.
    void ApplyBand(int32_t StartKHz, int32_t EndKHz);
    // A refused value: the message first, then the edit shows what is stored and keeps the focus.
    void Refuse(QLineEdit* Edit, const std::string& Message, const std::string& Stored);
    void CreateControls();
    void BuildPortList();
    void AnchorControls();
    // Scroll bars for an area smaller than every control needs; the last resort on tiny screens.
    void CreateScrollBars();
    // The minimum size for a screen with Room for the window inside its frame.
    void ApplyMinimumSize(QSize Room);
    void ShowStatus(const QString& Text);
    int MarkerColumn(int32_t Index) const;

    // ---- controls used after building ----
    QMenuBar* FMenuBar = nullptr;
    QWidget* FDesign = nullptr; // the design area below the menu bar, parent of every control
    QAction* actExportSweep = nullptr;
    QAction* actSavePlotImage = nullptr;
    QAction* actCopyPlot = nullptr;
    QPushButton* btnStart = nullptr;
    QComboBox* cbComPort = nullptr;
    QLineEdit* eSteps = nullptr;
    QLineEdit* eCalRL = nullptr;
    QLineEdit* eDDSFreq = nullptr;
    QPushButton* btnZoom = nullptr;
    TPanelPlus* Panel = nullptr;
    QLineEdit* eFstart = nullptr;
    QLineEdit* eFend = nullptr;
    std::array<QCheckBox*, cvCount> FCurveBoxes{}; // cbSWR, cbRL, cbPhase, cbZ, cbXs, cbRs
    TValueRow lowswr_{};
    TValueRow marker1_{};
    TValueRow marker2_{};
    QRadioButton* rbCalcL = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* eCorL = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* lblCalcCorLfreq = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* lblResultCalcLorC = nullptr;
    QLabel* Label27 = nullptr;
    // Sweep status right of Zoom: progress of the reply in flight and one line of text.
    QProgressBar* pbSweep = nullptr;
    QLabel* lblStatus = nullptr;
    std::vector<TEditBinding> FEdits;
    QMenu* FBandMenu = nullptr;
    QActionGroup* FBandGroup = nullptr; // the presets of the chosen region

    // ---- shared with the sweep thread, guarded by CS ----
    std::mutex CS;
    // The settings as entered; the thread takes them at the start of every request.
    int32_t FUIStart = orvi::kDefaultStartKHz;
    int32_t FUIEnd = orvi::kDefaultEndKHz;
    int32_t FUISteps = orvi::kDefaultSteps;
    int32_t FUIDDSF = orvi::kDefaultDDSClockHz;
    // The last delivered sweep, not yet taken by a processing pass when FDeliveredFresh.
    TScanParameters FDelivered;
    std::unique_ptr<uint8_t[]> FDeliveredBuf = std::make_unique<uint8_t[]>(kWorkBufSize);
    bool FDeliveredFresh = false;
    // Events the sweep thread has posted. Qt's queue orders them; this counter (released after each is
    // made, acquired before one is read) states that order where the thread sanitizer can see it.
    std::atomic<uint64_t> FPosted{0};

    // ---- GUI thread only ----
    // The sweep on screen: its request and its raw samples.
    TScanParameters FShown{FUIStart, FUIEnd, FUISteps, orvi::DDSStepPerKHz(FUIDDSF)};
    std::unique_ptr<uint8_t[]> WorkBuf = std::make_unique<uint8_t[]>(kWorkBufSize);
    TVNAList FVNAList;
    // Per-word conversion results for the calibration in use; rebuilt when it changes.
    orvi::TConversionTables FConversion;
    TPlotRenderer FPlot;
    std::unique_ptr<TComThread> ComThread;
    bool FDataAvailable = false;
    double FCalRL = orvi::kDefaultCalRL;
    double FPointsCalRL = orvi::kDefaultCalRL; // the calibration the points on screen were converted with
    double FCalcCorL = orvi::kDefaultCalcValue;
    // The remembered values as last accepted, and where they are kept (none: nothing is kept).
    orvi::TPreferences FPrefs;
    std::unique_ptr<TSettingsStore> FStore;
    QTimer* FGeometryTimer = nullptr;
    int32_t FMarker1X = -1;
    int32_t FMarker2X = -1;
    int32_t FMarkerLowSWRX = -1;
    double FMarker1XFreq = 0.0;
    double FMarker2XFreq = 0.0;
    // The port list as built by FormShow; entry i of cbComPort carries FPorts.Entries[i].
    orvi::PortList FPorts;
    TStartOptions FOptions;
    std::unique_ptr<TQtDispatcher> FOwnDispatcher; // when nobody installed one before the window
    QTimer* FStatusTimer = nullptr;
    QString FStatusText;
    QString FSweepPortText; // the list entry being swept
    bool FWasShown = false;
    bool FInExit = false; // an exit handler runs: its error box must not start another
    // The reference trace, ascending in frequency, with the values it had when it was stored or read.
    std::vector<TVNAEntry> FReference;
    orvi::TBandList FBands;
    QString FBandIssues; // lines of the band list left out, said once when the window is first shown
    // The controls that anchoring moves, in the order of orvi::TMovable.
    std::array<QWidget*, orvi::mvCount> FMovable{};
    // The other controls with their places in the form description, moved only by scrolling.
    std::vector<std::pair<QWidget*, QPoint>> FFixed;
    QScrollBar* FScrollX = nullptr;
    QScrollBar* FScrollY = nullptr;
};
