#pragma once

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

#include "core/conversion.h"
#include "core/portlist.h"
#include "core/vnalist.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TComThread;
class TPanelPlus;
class TQtDispatcher;

// Colours are 0x00BBGGRR words, red in the lowest byte.
using TGraphicsColor = uint32_t;

// What the command line adds to the port list.
struct TStartOptions {
    std::vector<std::string> ExtraPorts; // device paths named with --port
    std::string DemoPort;                // slave path of the built-in simulated instrument, if any
};

// The settings the sweep thread takes at the start of every request.
struct TScanParameters {
    int32_t Start = 0; // kHz
    int32_t End = 0;   // kHz
    int32_t Steps = 0;
    double DDSStep = 0.0; // DDS word per kHz
};

// The ten value labels of one read-out row.
struct TValueRow {
    QLabel* F = nullptr;
    QLabel* SWR = nullptr;
    QLabel* RL = nullptr;
    QLabel* Phase = nullptr;
    QLabel* Z = nullptr;
    QLabel* Rs = nullptr;
    QLabel* Xs = nullptr;
    QLabel* L = nullptr;
    QLabel* C = nullptr;
    QLabel* Q = nullptr;
    std::array<QLabel*, 10> All() const { return {F, SWR, RL, Phase, Z, Rs, Xs, L, C, Q}; }
};

// The program's one window. Handlers carry the names of the controls and events they serve.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Message posted by the sweep thread after each delivered sweep.
    static constexpr int VNA_PROCESSDATA = 1025;
    static constexpr int kWorkBufSize = 16000;

    explicit TMainForm(const TStartOptions& Options = {}, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // Every error box goes through here, so that tests can answer it. The hook, when set, replaces
    // the modal box; it gets the message text.
    static std::function<void(const QString&)> ErrorBoxHook;
    void ShowErrorBox(const QString& Message);

    // Read-only view for tests and tools.
    const TVNAList& Points() const { return *FVNAList; }
    bool IsSweeping() const { return ComThread != nullptr; }
    // Sweeps handed over by sweep threads since the window was created.
    uint64_t SweepsDelivered() const { return FSweepsDelivered.load(); }
    // The whole status line; the label may show it shortened.
    QString StatusText() const { return FStatusText; }

    // ---- controls ----
    QPushButton* btnStart = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* cbComPort = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* eSteps = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* eCalRL = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* eDDSFreq = nullptr;
    QLabel* Label17 = nullptr;
    QPushButton* btnZoom = nullptr;
    TPanelPlus* Panel = nullptr;
    QGroupBox* GroupBox2 = nullptr; // Settings
    QGroupBox* GroupBox1 = nullptr; // Values
    QGroupBox* GroupBox3 = nullptr; // Plot
    QGroupBox* GroupBox4 = nullptr; // Calculate L or C
    QLabel* Label11 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label28 = nullptr;
    QLineEdit* eFstart = nullptr;
    QLineEdit* eFend = nullptr;
    QCheckBox* cbSWR = nullptr;
    QCheckBox* cbRL = nullptr;
    QCheckBox* cbPhase = nullptr;
    QCheckBox* cbZ = nullptr;
    QCheckBox* cbXs = nullptr;
    QCheckBox* cbRs = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TValueRow lowswr_;
    TValueRow marker1_;
    TValueRow marker2_;
    QRadioButton* rbCalcL = nullptr;
    QRadioButton* rbCalcC = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* eCorL = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* lblCalcCorLfreq = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* lblResultCalcLorC = nullptr;
    QLabel* Label27 = nullptr;
    // Sweep status right of Zoom: progress of the reply in flight and one line of text.
    QProgressBar* pbSweep = nullptr;
    QLabel* lblStatus = nullptr;

    // ---- fields ----
    std::unique_ptr<TVNAList> FVNAList;
    // Per-word conversion results for the calibration in use; rebuilt when it changes.
    std::unique_ptr<orvi::TConversionTables> FConversion = std::make_unique<orvi::TConversionTables>();
    int32_t FStart = 100;
    int32_t FEnd = 30000;
    int32_t FSteps = 500;
    double FDDSStep = 0.0;
    int32_t FUIStart = 100;
    int32_t FUIEnd = 30000;
    int32_t FUISteps = 500;
    int32_t FUIDDSF = 400000000;
    double FUIDDSStep = 0.0;
    int32_t FTopBorder = 40;
    int32_t FBottomBorder = 40;
    int32_t FLeftBorder = 90;
    int32_t FRightBorder = 90;
    int32_t FClientWidth = 0;
    int32_t FClientHeight = 0;
    int32_t Marker1X = -1;
    int32_t Marker2X = -1;
    int32_t MarkerLowSWRX = -1;
    std::unique_ptr<TComThread> ComThread;
    std::unique_ptr<uint8_t[]> WorkBuf;
    std::recursive_mutex CS;
    QImage FPaintBitmap;
    QImage FFinalBitmap; // composed picture (plot + markers) that the panel shows
    // What the last composition drew from: Marker1X, Marker2X, MarkerLowSWRX, FSteps, FDataAvailable.
    // A paint recomposes only when one of them has changed since.
    std::array<int32_t, 5> FComposedKey{};
    TGraphicsColor FBackgroundColor = 0;
    TGraphicsColor FSWRColor = 0;
    TGraphicsColor FRLColor = 0;
    TGraphicsColor FPhaseColor = 0;
    TGraphicsColor FZColor = 0;
    TGraphicsColor FXsColor = 0;
    TGraphicsColor FRsColor = 0;
    bool FDataAvailable = false;
    double FCalRL = -0.7;
    double FCalcCorL = 100.0;
    double Marker1XFreq = 0.0;
    double Marker2XFreq = 0.0;
    double FADCToAngle = 0.17578125;
    // The port list as built by FormShow; entry i of cbComPort carries FPorts.entries[i].
    orvi::PortList FPorts;

    // ---- handlers and operations ----
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    enum class TCloseAction { caNone, caHide, caFree, caMinimize };
    void FormClose(TCloseAction& Action);
    void FormDestroy();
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
    // Sweep thread: the settings for the next request, read under CS.
    TScanParameters CheckingNewScanParameters();
    void OpenComPort();
    void CloseComPort();
    // Sweep thread: hands one sweep over under CS and posts VNA_PROCESSDATA.
    void ProcessData(const TScanParameters& Request, const uint8_t* Buf);
    void InternalProcessData();
    void eCorLExit();
    void eCorLKeyPress(QLineEdit* Sender, QChar& Key);
    void rbCalcLClick();
    void PanelPaint();
    void PanelResize();
    void InternalPaint();
    void PaintScale();
    void PaintCurves();
    void FillValueRows();
    void PanelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnZoomClick();

    // Sweep status right of Zoom, refreshed by a timer while sweeping.
    void UpdateSweepStatus();
    // A sweep thread ended on its own (open failed, device gone): join it, go idle, tell the user.
    void SweepEnded(const TComThread* Thread);
    // Button, port list and Zoom as they belong to the current state (idle or sweeping).
    void ShowSweepState();

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void BuildPortList();
    void AnchorControls();
    // Shows Text in the status line, shortened with "…" where it does not fit; the whole text is
    // its tooltip.
    void SetStatusText(const QString& Text);
    QLabel* MakeLabel(QWidget* Parent, const QString& Text, int Left, int Top, bool RightAligned = false);
    QLineEdit* MakeEdit(QWidget* Parent, int Left, int Top, int Width, int Height, const QString& Text);

    TStartOptions FOptions;
    std::unique_ptr<TQtDispatcher> FOwnDispatcher; // when nobody installed one before the window
    QTimer* FStatusTimer = nullptr;
    QString FSweepPortText; // the list entry being swept
    QString FStatusText;
    std::atomic<uint64_t> FSweepsDelivered{0};
    bool FShown = false;
    bool FInExit = false; // an exit handler runs: its error box must not start another
    // Design-time distance of each group box's top from the window's bottom edge.
    std::vector<std::pair<QWidget*, int>> FBottomAnchored;
};
