#include "mainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>

#include <clocale>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "comthread.h"
#include "core/numtext.h"
#include "panelplus.h"
#include "qtdispatcher.h"

namespace {
// The window's size in the form description; anchoring keeps distances to this frame's edges.
constexpr int kDesignWidth = 1217;
constexpr int kDesignHeight = 782;
constexpr QRect kPanelRect(8, 39, 1168, 550);

QString Str(const std::string& s) { return QString::fromStdString(s); }

// Value label columns: key, left, width.
struct TColumn {
    const char* Key;
    int Left;
    int Width;
};
constexpr TColumn kColumns[10] = {{"F", 72, 62},    {"SWR", 140, 36}, {"RL", 182, 34}, {"Phase", 222, 34},
                                  {"Z", 262, 38},   {"Rs", 306, 38},  {"Xs", 350, 38}, {"L", 394, 43},
                                  {"C", 438, 43},   {"Q", 482, 38}};
} // namespace

std::function<void(const QString&)> TMainForm::ErrorBoxHook;

TMainForm::TMainForm(const TStartOptions& Options, QWidget* Parent) : QWidget(Parent), FOptions(Options) {
    // The serial port's events and the sweep's hand-over run on this thread through a dispatcher.
    if (!TGuiDispatcher::Main()) {
        FOwnDispatcher = std::make_unique<TQtDispatcher>();
        TGuiDispatcher::SetMain(FOwnDispatcher.get());
    }
    CreateControls();
    FormCreate();
}

TMainForm::~TMainForm() {
    // A sweep still running (the window was never closed through the close event) ends first.
    CloseComPort();
    FormDestroy();
    if (FOwnDispatcher && TGuiDispatcher::Main() == FOwnDispatcher.get())
        TGuiDispatcher::SetMain(nullptr);
}

QLabel* TMainForm::MakeLabel(QWidget* Parent, const QString& Text, int Left, int Top, bool RightAligned) {
    auto* label = new QLabel(Text, Parent);
    label->setAlignment((RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->adjustSize();
    label->move(Left, Top);
    return label;
}

QLineEdit* TMainForm::MakeEdit(QWidget* Parent, int Left, int Top, int Width, int Height, const QString& Text) {
    auto* edit = new QLineEdit(Text, Parent);
    edit->setGeometry(Left, Top, Width, Height);
    edit->installEventFilter(this);
    return edit;
}

void TMainForm::CreateControls() {
    setWindowTitle(QStringLiteral("Orvi VNA"));
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(900, 600);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    // Where Tahoma is missing, a condensed face keeps the read-outs inside their fixed columns.
    if (QFontInfo(font).family() != QStringLiteral("Tahoma")) {
        QFont condensed(QStringLiteral("DejaVu Sans Condensed"));
        condensed.setPixelSize(11);
        if (QFontInfo(condensed).family() == condensed.family())
            font = condensed;
    }
    setFont(font);
    // Frame line through the middle of the title, so that the controls placed just below the title
    // sit inside the frame.
    // A style sheet overrides inherited fonts, so the window's font is named in it too.
    setStyleSheet(QStringLiteral("QWidget { font-family: \"%1\"; font-size: 11px; }"
                                 "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 1px; }")
                      .arg(font.family()));

    // Top row.
    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName("btnStart");
    btnStart->setGeometry(8, 8, 75, 25);
    Label12 = MakeLabel(this, QStringLiteral("Comport"), 105, 11, true);
    cbComPort = new QComboBox(this);
    cbComPort->setObjectName("cbComPort");
    cbComPort->setGeometry(152, 8, 89, 21);
    Label13 = MakeLabel(this, QStringLiteral("Steps"), 278, 11, true);
    eSteps = MakeEdit(this, 311, 8, 61, 21, QStringLiteral("500"));
    eSteps->setObjectName("eSteps");
    eSteps->setToolTip(QStringLiteral("Steps between 2 and 4000"));
    Label14 = MakeLabel(this, QStringLiteral("R.L. Cal"), 400, 11, true);
    eCalRL = MakeEdit(this, 444, 8, 51, 21, QStringLiteral("-0.7"));
    eCalRL->setObjectName("eCalRL");
    Label15 = MakeLabel(this, QStringLiteral("dB"), 501, 11);
    Label16 = MakeLabel(this, QStringLiteral("DDS freq."), 526, 11, true);
    eDDSFreq = MakeEdit(this, 579, 8, 82, 21, QStringLiteral("400000000"));
    eDDSFreq->setObjectName("eDDSFreq");
    Label17 = MakeLabel(this, QStringLiteral("Hz."), 667, 11);
    btnZoom = new QPushButton(QStringLiteral("Zoom"), this);
    btnZoom->setObjectName("btnZoom");
    btnZoom->setGeometry(709, 8, 75, 25);
    btnZoom->setEnabled(false);

    // Sweep status, in the free space right of Zoom.
    pbSweep = new QProgressBar(this);
    pbSweep->setObjectName("pbSweep");
    pbSweep->setGeometry(792, 12, 110, 17);
    pbSweep->setRange(0, 1);
    pbSweep->setValue(0);
    pbSweep->setTextVisible(false);
    pbSweep->setVisible(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(910, 11, kDesignWidth - 910 - 8, 15);

    // Settings frame.
    GroupBox2 = new QGroupBox(QStringLiteral(" Settings "), this);
    GroupBox2->setGeometry(8, 676, 145, 98);
    Label11 = MakeLabel(GroupBox2, QStringLiteral("Frequency range"), 8, 17);
    Label26 = new QLabel(QStringLiteral("Start"), GroupBox2);
    Label26->setGeometry(9, 39, 34, 13);
    Label26->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eFstart = MakeEdit(GroupBox2, 48, 36, 90, 21, QString());
    eFstart->setObjectName("eFstart");
    Label28 = new QLabel(QStringLiteral("End"), GroupBox2);
    Label28->setGeometry(9, 66, 34, 13);
    Label28->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eFend = MakeEdit(GroupBox2, 48, 63, 90, 21, QString());
    eFend->setObjectName("eFend");

    // Values frame.
    GroupBox1 = new QGroupBox(QStringLiteral(" Values "), this);
    GroupBox1->setGeometry(159, 676, 534, 98);
    Label1 = MakeLabel(GroupBox1, QStringLiteral("Lowest SWR"), 8, 32);
    Label2 = MakeLabel(GroupBox1, QStringLiteral("Marker 1"), 8, 51);
    Label3 = MakeLabel(GroupBox1, QStringLiteral("Marker 2"), 8, 70);
    MakeLabel(GroupBox1, QStringLiteral("Frequency"), 83, 13, true);
    MakeLabel(GroupBox1, QStringLiteral("SWR"), 153, 13, true);
    MakeLabel(GroupBox1, QStringLiteral("R.L."), 196, 13, true);
    MakeLabel(GroupBox1, QStringLiteral("Phase"), 227, 13, true);
    MakeLabel(GroupBox1, QStringLiteral("|Z|"), 286, 13);
    MakeLabel(GroupBox1, QStringLiteral("Rs"), 332, 13);
    MakeLabel(GroupBox1, QStringLiteral("|Xs|"), 369, 13);
    for (const auto& [text, left] : {std::pair{"L(uH)", 394}, {"C(pF)", 438}, {"Q", 482}}) {
        auto* header = new QLabel(QString::fromLatin1(text), GroupBox1);
        header->setGeometry(left, 13, left == 482 ? 38 : 43, 13);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    const std::pair<TValueRow*, const char*> rows[3] = {{&lowswr_, "lowswr_"}, {&marker1_, "marker1_"},
                                                         {&marker2_, "marker2_"}};
    const int rowTop[3] = {32, 51, 70};
    for (int r = 0; r < 3; ++r) {
        QLabel** cells[10] = {&rows[r].first->F,  &rows[r].first->SWR, &rows[r].first->RL, &rows[r].first->Phase,
                              &rows[r].first->Z,  &rows[r].first->Rs,  &rows[r].first->Xs, &rows[r].first->L,
                              &rows[r].first->C,  &rows[r].first->Q};
        for (int c = 0; c < 10; ++c) {
            auto* label = new QLabel(GroupBox1);
            label->setObjectName(QString::fromLatin1(rows[r].second) + QString::fromLatin1(kColumns[c].Key));
            label->setGeometry(kColumns[c].Left, rowTop[r], kColumns[c].Width, 13);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            *cells[c] = label;
        }
    }

    // Plot frame.
    GroupBox3 = new QGroupBox(QStringLiteral(" Plot "), this);
    GroupBox3->setGeometry(699, 644, 181, 134);
    auto makeCheck = [this](const char* name, const QString& text, int left, int top, bool checked) {
        auto* box = new QCheckBox(text, GroupBox3);
        box->setObjectName(QString::fromLatin1(name));
        box->move(left, top);
        box->adjustSize();
        box->setChecked(checked);
        connect(box, &QCheckBox::clicked, this, [this] { cbPlotClick(); });
        return box;
    };
    cbSWR = makeCheck("cbSWR", QStringLiteral("SWR"), 12, 16, true);
    cbRL = makeCheck("cbRL", QStringLiteral("Return loss"), 12, 36, false);
    cbPhase = makeCheck("cbPhase", QStringLiteral("Phase"), 12, 56, true);
    cbZ = makeCheck("cbZ", QStringLiteral("Z"), 12, 76, true);
    cbXs = makeCheck("cbXs", QStringLiteral("Xs"), 108, 13, false);
    cbRs = makeCheck("cbRs", QStringLiteral("Rs"), 108, 36, false);

    // Calculator frame.
    GroupBox4 = new QGroupBox(QStringLiteral("Calculate L or C"), this);
    GroupBox4->setGeometry(882, 676, 185, 98);
    rbCalcL = new QRadioButton(QStringLiteral("Calculate L"), GroupBox4);
    rbCalcL->setObjectName("rbCalcL");
    rbCalcL->move(8, 16);
    rbCalcL->adjustSize();
    rbCalcL->setChecked(true);
    rbCalcC = new QRadioButton(QStringLiteral("Calculate C"), GroupBox4);
    rbCalcC->setObjectName("rbCalcC");
    rbCalcC->move(91, 16);
    rbCalcC->adjustSize();
    connect(rbCalcL, &QRadioButton::clicked, this, [this] { rbCalcLClick(); });
    connect(rbCalcC, &QRadioButton::clicked, this, [this] { rbCalcLClick(); });
    Label20 = MakeLabel(GroupBox4, QStringLiteral("C"), 12, 38);
    eCorL = MakeEdit(GroupBox4, 31, 35, 58, 21, QStringLiteral("100"));
    eCorL->setObjectName("eCorL");
    Label21 = MakeLabel(GroupBox4, QStringLiteral("pF"), 95, 38);
    Label22 = MakeLabel(GroupBox4, QStringLiteral("f"), 12, 57);
    lblCalcCorLfreq = new QLabel(GroupBox4);
    lblCalcCorLfreq->setObjectName("lblCalcCorLfreq");
    lblCalcCorLfreq->setGeometry(31, 57, 62, 13);
    Label24 = MakeLabel(GroupBox4, QStringLiteral("MHz."), 95, 57);
    Label25 = MakeLabel(GroupBox4, QStringLiteral("L"), 12, 76);
    lblResultCalcLorC = new QLabel(GroupBox4);
    lblResultCalcLorC->setObjectName("lblResultCalcLorC");
    lblResultCalcLorC->setGeometry(31, 76, 62, 13);
    Label27 = MakeLabel(GroupBox4, QStringLiteral("uH"), 95, 76);

    for (QGroupBox* box : {GroupBox2, GroupBox1, GroupBox3, GroupBox4})
        FBottomAnchored.emplace_back(box, kDesignHeight - box->y());

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnZoom, &QPushButton::clicked, this, [this] { btnZoomClick(); });
}

void TMainForm::FormCreate() {
    Panel = new TPanelPlus(this);
    Panel->setObjectName("Panel");
    Panel->setGeometry(kPanelRect);
    Panel->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        PanelMouseDown(b, s, x, y);
    };
    Panel->OnPaint = [this] { PanelPaint(); };
    Panel->OnResize = [this] { PanelResize(); };
    Panel->SetPicture(&FFinalBitmap);

    // The point is the decimal separator of every number text, whatever the user's locale.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");

    FDataAvailable = false;
    FCalRL = -0.7;
    FCalcCorL = 100.0;
    FBackgroundColor = 0xDCDCDC;
    FSWRColor = 0x3030E0;
    FRLColor = 0xFF6060;
    FPhaseColor = 0xCB00E1;
    FZColor = 0x00CACA;
    FXsColor = 0xC0C0C0;
    FRsColor = 0x0080FF;

    FUIStart = 100;
    FUIEnd = 30000;
    FUISteps = 500;
    FUIDDSF = 400000000;
    FUIDDSStep = 4294967296000.0 / FUIDDSF;
    FStart = FUIStart;
    FEnd = FUIEnd;
    FSteps = FUISteps;
    FDDSStep = FUIDDSStep;

    FADCToAngle = 0.17578125;

    FTopBorder = 40;
    FBottomBorder = 40;
    FLeftBorder = 90;
    FRightBorder = 90;
    FClientWidth = Panel->width() - FLeftBorder - FRightBorder;
    FClientHeight = Panel->height() - FTopBorder - FBottomBorder;

    Marker1X = -1;
    Marker2X = -1;
    MarkerLowSWRX = -1;
    Marker1XFreq = 0.0;
    Marker2XFreq = 0.0;
    ComThread.reset();

    FVNAList = std::make_unique<TVNAList>();
    WorkBuf = std::make_unique<uint8_t[]>(kWorkBufSize); // zero-filled
    FPaintBitmap = QImage();
}

void TMainForm::FormShow() {
    eFstart->setText(Str(orvi::FormatMHz(FUIStart)));
    eFend->setText(Str(orvi::FormatMHz(FUIEnd)));
    BuildPortList();
    InternalProcessData();
}

void TMainForm::BuildPortList() {
    std::vector<orvi::PortRecord> records;
#ifdef Q_OS_WIN
    // Value name: the device (\Device\VCP0); value data: the port name (COM3). Read in the key's own
    // order, which decides which of several VCPs is preselected.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD nameLen = 256;
            wchar_t data[256] = {};
            DWORD dataSize = sizeof(data) - sizeof(wchar_t); // room for a terminator
            DWORD type = 0;
            const LONG r = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                                         &dataSize);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r != ERROR_SUCCESS || type != REG_SZ)
                continue;
            records.push_back({QString::fromWCharArray(name, static_cast<int>(nameLen)).toStdString(),
                               QString::fromWCharArray(data).toStdString(),
                               {}});
        }
        RegCloseKey(key);
    }
#else
    // A USB serial chip is the instrument's virtual COM port; it is marked the way the Windows
    // device names mark it.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string location = info.systemLocation().toStdString();
        records.push_back({info.hasVendorIdentifier() ? "USB VCP " + location : location,
                           info.portName().toStdString(), location});
    }
#endif
    std::string preferred;
    for (const std::string& path : FOptions.ExtraPorts) {
        records.push_back({{}, path, path});
        preferred = path;
    }
    if (!FOptions.DemoPort.empty()) {
        preferred = "Demo (sim)";
        records.push_back({{}, preferred, FOptions.DemoPort});
    }
    FPorts = orvi::BuildPortList(records, preferred);
    cbComPort->clear();
    for (const orvi::PortEntry& entry : FPorts.Entries)
        cbComPort->addItem(Str(entry.Text));
    cbComPort->setCurrentIndex(FPorts.Selected);
}

void TMainForm::FormCloseQuery(bool& CanClose) {
    CloseComPort();
    CanClose = true;
}

void TMainForm::FormClose(TCloseAction& Action) {
    // Closing the main window ends the message loop; main() then destroys the window.
    Action = TCloseAction::caFree;
}

void TMainForm::FormDestroy() {
    WorkBuf.reset();
    FPaintBitmap = QImage();
    FFinalBitmap = QImage();
    FVNAList.reset();
}

void TMainForm::EventProcessData() {
    FDataAvailable = true;
    InternalProcessData();
}

void TMainForm::cbPlotClick() { InternalProcessData(); }

void TMainForm::ShowErrorBox(const QString& Message) {
    if (ErrorBoxHook) {
        ErrorBoxHook(Message);
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Error"), Message, QMessageBox::Ok);
}

bool TMainForm::event(QEvent* Event) {
    if (Event->type() == static_cast<QEvent::Type>(VNA_PROCESSDATA)) {
        EventProcessData();
        return true;
    }
    if (Event->type() == static_cast<QEvent::Type>(TSweepEndedEvent::kType)) {
        SweepEnded(static_cast<TSweepEndedEvent*>(Event)->Thread());
        return true;
    }
    return QWidget::event(Event);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    FormClose(action);
    Event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    AnchorControls();
}

void TMainForm::AnchorControls() {
    if (!Panel)
        return;
    const int w = width();
    const int h = height();
    for (const auto& [widget, fromBottom] : FBottomAnchored)
        widget->move(widget->x(), h - fromBottom);
    Panel->setGeometry(kPanelRect.left(), kPanelRect.top(),
                       w - kPanelRect.left() - (kDesignWidth - kPanelRect.right() - 1),
                       h - kPanelRect.top() - (kDesignHeight - kPanelRect.bottom() - 1));
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    auto* edit = qobject_cast<QLineEdit*>(Watched);
    if (!edit)
        return QWidget::eventFilter(Watched, Event);

    if (Event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(Event)->text();
        // Keys without a character (arrows, Delete) never reach the character filters.
        if (text.size() != 1 || text[0].unicode() == 127)
            return false;
        const QChar typed = text[0];
        QChar key = typed;
        if (edit == eFstart || edit == eFend)
            eFstartEndKeyPress(edit, key);
        else if (edit == eSteps || edit == eDDSFreq)
            eDDSFreqKeyPress(edit, key);
        else if (edit == eCalRL)
            eCalRLKeyPress(edit, key);
        else if (edit == eCorL)
            eCorLKeyPress(edit, key);
        if (key.isNull())
            return true; // swallowed
        if (key != typed) {
            edit->insert(QString(key));
            return true;
        }
        return false;
    }

    if (Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        // Only a move of the focus inside the window counts as leaving the edit; the window losing
        // activation (an error box opening) does not.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || FInExit)
            return false;
        // The edit finishes its own focus-out first; a handler that hands the focus back then
        // leaves it looking focused, with its caret.
        static_cast<QObject*>(edit)->event(Event);
        FInExit = true;
        if (edit == eFstart)
            eFstartExit();
        else if (edit == eFend)
            eFendExit();
        else if (edit == eSteps)
            eStepsExit();
        else if (edit == eDDSFreq)
            eDDSFreqExit();
        else if (edit == eCalRL)
            eCalRLExit();
        else if (edit == eCorL)
            eCorLExit();
        FInExit = false;
        return true;
    }
    return false;
}
