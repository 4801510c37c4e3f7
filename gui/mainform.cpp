// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform.h"

#include "bandedgeslabel.h"
#include "bandmenu.h"
#include "calculator.h"
#include "controls.h"
#include "core/numtext.h"
#include "core/portlist.h"
#include "core/preferences.h"
#include "core/windowlayout.h"
#include "editexits.h"
#include "gui/stdtext.h"
#include "guides.h"
#include "matchoverlay.h"
#include "plaintext.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/signprobe.h"
#include "statusline.h"
#include "systemports.h"
#include "tracemenu.h"
#include "valuerows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <clocale>

namespace {
QRect Rect(const orvi::TRect& R) {
    return {R.Left, R.Top, R.Width, R.Height};
}
QRect DesignRect(orvi::TMovable M) {
    return Rect(orvi::kDesignLayout[M]);
}

} // namespace

TMainForm::TMainForm(const TStartOptions& Options, QWidget* Parent)
    : QWidget(Parent), FOptions(Options), FRemembered(new TRemembered(Options.SettingsFile, this)),
      // Standards measured here are kept beside the settings, when there are settings to keep.
      FSession(new TSession(FRemembered->Values(),
                            Options.SettingsFile.empty()
                                ? QString()
                                : QFileInfo(QString::fromStdString(Options.SettingsFile)).absolutePath() +
                                      QStringLiteral("/calibration.txt"),
                            this)),
      FMatchOverlay(new TMatchOverlay(this)) {
    connect(FSession, &TSession::RunEnded, this,
            [this](const QString& Message) { EventSweepEnded(Message); });
    connect(FSession, &TSession::Tick, this, [this] { FStatus->Update(); });
    connect(FSession, &TSession::Told, this, [this](const QString& M) { FDialogs.Info(M); });
    connect(FRemembered, &TRemembered::SaveFailed, this, [this](const QString& M) { FDialogs.Warning(M); });
    FRemembered->SetGeometrySource([this]() -> std::optional<orvi::TWindowGeometry> {
        if (!FWasShown || isMaximized() || isFullScreen() || isMinimized()) return std::nullopt;
        // A size the screen forced stays the screen's; the user's own size is kept until they choose
        // another.
        if (FForcedSize && size() == *FForcedSize) return std::nullopt;
        const QRect g = geometry();
        return orvi::TWindowGeometry{g.x(), g.y(), g.width(), g.height()};
    });
    CreateControls();
    // The menus show remembered choices (the band region).
    ApplyPreferences();
    // The calibration of the last run; one that can't be read any more is said when the window shows.
    FSession->Calibration().SetUse(FRemembered->Values().UseCalibration);
    if (const std::string& file = FRemembered->Values().CalibrationFile; !file.empty())
        FCalibrationProblem = FSession->Calibration().Open(QString::fromStdString(file));
    // The memories of the last run, kept beside the settings when there are settings to keep.
    if (!Options.SettingsFile.empty())
        FMemoriesProblem =
            FSession->Memories().Keep(TMemories::FolderBeside(QString::fromStdString(Options.SettingsFile)));
    CreateMenus();
    // The window grows by the menu's height; the design area keeps its size.
    const int menu = MenuHeight(orvi::kDesignSize.Width);
    FMenuBar->setGeometry(0, 0, orvi::kDesignSize.Width, menu);
    FDesign->move(0, menu);
    resize(orvi::kDesignSize.Width, orvi::kDesignSize.Height + menu);
    setMinimumSize(orvi::kDesignMinimumSize.Width, orvi::kDesignMinimumSize.Height + menu);
    FormCreate();
    CreateScrollBars();
    lblBandEdges = new TBandEdgesLabel(FDesign);
    AnchorControls();
    FPlotView->CreateDeltaLine(FMovable[orvi::mvValues], FMovable[orvi::mvCalc], lblBandEdges);
    TGuides::Apply(*this);
    // Told only once every control is there to show it.
    connect(FSession, &TSession::Changed, this, [this](TSession::TChanges What) { SessionChanged(What); });
}

TMainForm::~TMainForm() {
    // A sweep still running (the window was never closed through the close event) ends first.
    CloseComPort();
}

void TMainForm::CreateControls() {
    setWindowTitle(QStringLiteral("Orvi VNA"));
    // Every control lives in the design area at its design place; the menu bar sits above it.
    FDesign = new QWidget(this);
    FDesign->setObjectName("DesignArea");
    FDesign->setGeometry(0, 0, orvi::kDesignSize.Width, orvi::kDesignSize.Height);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    // Where Tahoma is missing, a condensed face keeps the read-outs inside their fixed columns.
    if (QFontInfo(font).family() != QStringLiteral("Tahoma")) {
        QFont condensed(QStringLiteral("DejaVu Sans Condensed"));
        condensed.setPixelSize(11);
        if (QFontInfo(condensed).family() == condensed.family()) font = condensed;
    }
    setFont(font);
    // Frame line through the middle of the title, so that the controls placed just below the title
    // sit inside the frame.
    // A style sheet overrides inherited fonts, so the window's font is named in it too.
    setStyleSheet(
        QStringLiteral("QWidget { font-family: \"%1\"; font-size: 11px; }"
                       "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 1px; }")
            .arg(font.family()));

    // Top row.
    btnStart = new QPushButton(QStringLiteral("Start"), FDesign);
    btnStart->setObjectName("btnStart");
    btnStart->setGeometry(8, 8, 75, 25);
    MakeLabel(FDesign, QStringLiteral("Comport"), 105, 11, true);
    cbComPort = new QComboBox(FDesign);
    cbComPort->setObjectName("cbComPort");
    cbComPort->setGeometry(152, 8, 89, 21);
    MakeLabel(FDesign, QStringLiteral("Steps"), 278, 11, true);
    eSteps = MakeEdit(FDesign, "eSteps", QRect(311, 8, 61, 21), QString::number(orvi::kDefaultSteps));
    eSteps->setToolTip(PlainToolTip(Str(orvi::StepsHint())));
    MakeLabel(FDesign, QStringLiteral("R.L. Cal"), 400, 11, true);
    eCalRL = MakeEdit(FDesign, "eCalRL", QRect(444, 8, 51, 21), Str(orvi::FormatShortest(FSession->CalRL())));
    MakeLabel(FDesign, QStringLiteral("dB"), 501, 11);
    MakeLabel(FDesign, QStringLiteral("DDS freq."), 526, 11, true);
    eDDSFreq =
        MakeEdit(FDesign, "eDDSFreq", QRect(579, 8, 82, 21), QString::number(orvi::kDefaultDDSClockHz));
    MakeLabel(FDesign, QStringLiteral("Hz."), 667, 11);
    btnZoom = new QPushButton(QStringLiteral("Zoom"), FDesign);
    btnZoom->setObjectName("btnZoom");
    btnZoom->setGeometry(orvi::kZoomPlace.Left, orvi::kZoomPlace.Top, orvi::kZoomPlace.Width,
                         orvi::kZoomPlace.Height);
    btnZoom->setEnabled(false);

    // Sweep status, in the free space right of Zoom.
    FStatus = new TStatusLine(*FDesign, *FSession);

    // Settings frame.
    QGroupBox* settings =
        MakeGroup(FDesign, "GroupBox2", QStringLiteral(" Settings "), DesignRect(orvi::mvSettings));
    MakeLabel(settings, QStringLiteral("Frequency range"), 8, 17);
    for (const auto& [text, top] : {std::pair{"Start", 39}, {"End", 66}}) {
        auto* caption = NewPlainLabel(QString::fromLatin1(text), settings);
        caption->setGeometry(9, top, 34, 13);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    eFstart = MakeEdit(settings, "eFstart", QRect(48, 36, 90, 21), QString());
    eFend = MakeEdit(settings, "eFend", QRect(48, 63, 90, 21), QString());

    // Values frame.
    QGroupBox* values =
        MakeGroup(FDesign, "GroupBox1", QStringLiteral(" Values "), DesignRect(orvi::mvValues));
    MakeLabel(values, QStringLiteral("Lowest SWR"), 8, 32);
    MakeLabel(values, QStringLiteral("Marker 1"), 8, 51);
    MakeLabel(values, QStringLiteral("Marker 2"), 8, 70);
    MakeLabel(values, QStringLiteral("Frequency"), 83, 13, true);
    MakeLabel(values, QStringLiteral("SWR"), 147, 13, true);
    MakeLabel(values, QStringLiteral("R.L."), 196, 13, true);
    MakeLabel(values, QStringLiteral("Phase"), 227, 13, true);
    MakeLabel(values, QStringLiteral("|Z|"), 286, 13);
    MakeLabel(values, QStringLiteral("Rs"), 332, 13);
    MakeLabel(values, QStringLiteral("|Xs|"), 369, 13);
    for (const auto& [text, left] : {std::pair{"L(uH)", 394}, {"C(pF)", 438}, {"Q", 482}}) {
        auto* header = NewPlainLabel(QString::fromLatin1(text), values);
        header->setGeometry(left, 13, left == 482 ? 38 : 43, 13);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    FValueRows = std::make_unique<TValueRows>(*values);

    // Plot frame.
    QGroupBox* plot = MakeGroup(FDesign, "GroupBox3", QStringLiteral(" Plot "), DesignRect(orvi::mvPlot));
    for (size_t c = 0; c < orvi::kCurves.size(); ++c) {
        const orvi::TCurveInfo& curve = orvi::kCurves[c];
        auto* box = new QCheckBox(QString::fromLatin1(curve.Caption), plot);
        box->setObjectName(QString::fromLatin1(curve.Control));
        box->move(curve.Left, curve.Top);
        box->adjustSize();
        box->setChecked(curve.DefaultOn);
        connect(box, &QCheckBox::clicked, this, [this] {
            cbPlotClick();
            const TCurveSelection ticked = TickedCurves(FCurveBoxes);
            FRemembered->Set([&](orvi::TPreferences& P) { P.Curves = ticked; }, {orvi::TPrefField::Curves});
        });
        FCurveBoxes[c] = box;
    }

    // Calculator frame.
    QGroupBox* calc =
        MakeGroup(FDesign, "GroupBox4", QStringLiteral("Calculate L or C"), DesignRect(orvi::mvCalc));
    FCalculator = new TCalculator(*calc, *FRemembered);

    FMovable = {nullptr, settings, values, plot, calc, FStatus->Progress(), FStatus->Label()};

    // Each settings edit with its key filter and its check on leaving it.
    auto* edits = new TEditExits(this);
    const auto bind = [&](QLineEdit* Edit, void (TMainForm::*KeyPress)(QLineEdit*, QChar&),
                          void (TMainForm::*Exit)()) {
        edits->Bind(
            Edit, [this, KeyPress](QLineEdit* Sender, QChar& Key) { (this->*KeyPress)(Sender, Key); },
            [this, Exit] { (this->*Exit)(); });
    };
    bind(eFstart, &TMainForm::eFstartEndKeyPress, &TMainForm::eFstartExit);
    bind(eFend, &TMainForm::eFstartEndKeyPress, &TMainForm::eFendExit);
    bind(eSteps, &TMainForm::eDDSFreqKeyPress, &TMainForm::eStepsExit);
    bind(eDDSFreq, &TMainForm::eDDSFreqKeyPress, &TMainForm::eDDSFreqExit);
    bind(eCalRL, &TMainForm::eCalRLKeyPress, &TMainForm::eCalRLExit);
    bind(FCalculator->Edit(), &TMainForm::eCorLKeyPress, &TMainForm::eCorLExit);

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(cbComPort, &QComboBox::activated, this, [this](int Index) {
        if (Index >= 0 && Index < static_cast<int>(FPorts.Entries.size()) && Index != FDemoIndex)
            FRemembered->SetPort(FPorts.Entries[static_cast<size_t>(Index)]);
    });
    connect(btnZoom, &QPushButton::clicked, this, [this] { btnZoomClick(); });
}

void TMainForm::FormCreate() {
    FPlotView = new TPlotView(*FSession, FDesign);
    FPlotView->SetMatchOverlay(*FMatchOverlay);
    FPlotView->setGeometry(DesignRect(orvi::mvPanel));
    FMovable[orvi::mvPanel] = FPlotView;
    connect(FPlotView, &TPlotView::PassWanted, this, [this] { InternalProcessData(); });
    connect(FPlotView, &TPlotView::ScaleTopsWanted, this,
            [this](double SwrTop, double ImpedanceTop) { SetScaleTops(SwrTop, ImpedanceTop); });
    connect(FPlotView, &TPlotView::MarkerPlaced, this, [this](int32_t Index) {
        // A marker placed: how they are worked is known, and the hover no longer says it.
        if (Index >= 0 && !FRemembered->Values().MarkerHintSeen)
            FRemembered->Set([](orvi::TPreferences& P) { P.MarkerHintSeen = true; },
                             {orvi::TPrefField::MarkerHintSeen});
    });

    // The point is the decimal separator of every number text, whatever the user's locale.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

void TMainForm::FormShow() {
    eFstart->setText(Str(orvi::FormatMHz(FSession->Setting(TRequestField::Start))));
    eFend->setText(Str(orvi::FormatMHz(FSession->Setting(TRequestField::End))));
    RestoreGeometry();
    BuildPortList();
    InternalProcessData();
    if (!FBands->Issues().isEmpty()) FDialogs.Warning(FBands->Issues());
    if (const QString problems = FRemembered->LoadProblems(); !problems.isEmpty()) FDialogs.Warning(problems);
    if (!FCalibrationProblem.isEmpty()) FDialogs.Warning(FCalibrationProblem);
    if (!FMemoriesProblem.isEmpty()) FDialogs.Warning(FMemoriesProblem);
    if (!FOptions.ReferencePath.empty())
        FTraceMenu->OpenReferenceFile(QString::fromStdString(FOptions.ReferencePath));
    if (!FOptions.SweepPath.empty()) OpenSweepFile(QString::fromStdString(FOptions.SweepPath));
}

void TMainForm::ApplyPreferences() {
    // The session started from the same values: the request and the flat calibration are its.
    const orvi::TPreferences& prefs = FRemembered->Values();
    eSteps->setText(QString::number(prefs.Steps));
    eDDSFreq->setText(QString::number(prefs.DDSClockHz));
    eCalRL->setText(Str(orvi::FormatShortest(FSession->CalRL())));
    for (size_t c = 0; c < FCurveBoxes.size(); ++c)
        FCurveBoxes[c]->setChecked(prefs.Curves[c]);
    FCalculator->Apply(prefs);
}

void TMainForm::RestoreGeometry() {
    const std::optional<orvi::TWindowGeometry>& stored = FRemembered->Values().Geometry;
    if (!stored) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The whole window goes on the screen: its frame, and the least size it takes whatever is asked
    // (a stored 1 x 1 in the far corner would grow off the screen).
    const QSize frame = frameGeometry().size() - size();
    const QPoint inset = geometry().topLeft() - frameGeometry().topLeft();
    const orvi::TWindowGeometry placed =
        orvi::PlaceInside({stored->Left - inset.x(), stored->Top - inset.y(),
                           std::max(stored->Width, minimumWidth()) + frame.width(),
                           std::max(stored->Height, minimumHeight()) + frame.height()},
                          {area.x(), area.y(), area.width(), area.height()});
    setGeometry(placed.Left + inset.x(), placed.Top + inset.y(), placed.Width - frame.width(),
                placed.Height - frame.height());
    FForcedSize.reset();
    if (size() != QSize(stored->Width, stored->Height)) FForcedSize = size();
}

void TMainForm::BuildPortList() {
    std::vector<std::string> serials;
    std::vector<orvi::PortRecord> records = SystemPortRecords(serials);
    const bool usb = std::any_of(records.begin(), records.end(), [](const orvi::PortRecord& R) {
        return R.DeviceName.find("VCP") != std::string::npos;
    });
    // The port used last, unless the command line names one.
    const orvi::TPreferences& prefs = FRemembered->Values();
    std::string preferred = orvi::RememberedPortName(records, serials, prefs.PortPath, prefs.PortSerial);
    for (const std::string& path : FOptions.ExtraPorts) {
        records.push_back({{}, path, path});
        preferred = path;
    }
    // The simulated instrument is always offered last; its port exists once it is first swept.
    FDemoIndex = -1;
    if (FOptions.StartDemo) {
        FPorts = orvi::BuildPortListWithDemo(records, preferred, "Demo (sim)", FOptions.PreferDemo);
        FDemoIndex = static_cast<int>(FPorts.Entries.size()) - 1;
    } else {
        FPorts = orvi::BuildPortList(records, preferred);
    }
    cbComPort->clear();
    for (const orvi::PortEntry& entry : FPorts.Entries)
        cbComPort->addItem(Str(entry.Text));
    cbComPort->setCurrentIndex(FPorts.Selected);
    if (!usb && FOptions.ExtraPorts.empty())
        FStatus->Show(
            FOptions.StartDemo
                ? QStringLiteral("No USB serial device found: attach the instrument, or choose \"Demo "
                                 "(sim)\" to try the program.")
                : QStringLiteral("No USB serial device found: attach the instrument, or name its device "
                                 "with --port PATH."));
}

void TMainForm::FormCloseQuery(bool& CanClose) {
    CloseComPort();
    CanClose = true;
}

void TMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!FWasShown) {
        FWasShown = true;
        // On another screen the window asks for no more than that screen has room for.
        if (QWindow* window = windowHandle())
            connect(window, &QWindow::screenChanged, this, [this](QScreen* Screen) {
                if (Screen)
                    ApplyMinimumSize(Screen->availableGeometry().size() - (frameGeometry().size() - size()));
            });
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    FRemembered->KeepGeometry();
    bool canClose = true;
    FormCloseQuery(canClose);
    // Closing the main window ends the message loop; main() then destroys the window.
    Event->setAccepted(canClose);
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int menu = MenuHeight(width());
    FMenuBar->setGeometry(0, 0, width(), menu);
    FDesign->setGeometry(0, menu, width(), height() - menu);
    AnchorControls();
    if (FWasShown) FRemembered->GeometryMoved();
}

void TMainForm::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    if (FWasShown) FRemembered->GeometryMoved();
}

void TMainForm::CreateScrollBars() {
    QWidget* area = FPlotView->parentWidget();
    for (QObject* child : area->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() &&
            std::find(FMovable.begin(), FMovable.end(), widget) == FMovable.end())
            FFixed.emplace_back(widget, widget->pos());
    }
    // Children of the window over the controls' area, so that they stay put while the area scrolls.
    FScrollX = new QScrollBar(Qt::Horizontal, this);
    FScrollX->setObjectName("hsbDesign");
    FScrollY = new QScrollBar(Qt::Vertical, this);
    FScrollY->setObjectName("vsbDesign");
    for (QScrollBar* bar : {FScrollX, FScrollY}) {
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] { AnchorControls(); });
    }
}

void TMainForm::AnchorControls() {
    if (!FScrollX) return;
    // Laid out for the widget that holds the controls, whatever lies above it.
    const QWidget* area = FPlotView->parentWidget();
    const orvi::TSize least = orvi::MinimumContentSize();
    // Smaller than every control needs, the area keeps the places of the smallest size and scroll
    // bars at its right and bottom edges move them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool needX = area->width() < least.Width;
    bool needY = area->height() - (needX ? bar : 0) < least.Height;
    needX = needX || area->width() - (needY ? bar : 0) < least.Width;
    const QSize view(area->width() - (needY ? bar : 0), area->height() - (needX ? bar : 0));
    const QPoint origin = area->mapTo(this, QPoint(0, 0));
    const auto setUp = [&](QScrollBar* Bar, bool Needed, int Content, int View, QRect Place) {
        Bar->setRange(0, Needed ? Content - View : 0);
        Bar->setPageStep(View);
        Bar->setGeometry(Place);
        Bar->setVisible(Needed);
        if (Needed) Bar->raise();
    };
    setUp(FScrollX, needX, least.Width, view.width(),
          QRect(origin + QPoint(0, view.height()), QSize(view.width(), bar)));
    setUp(FScrollY, needY, least.Height, view.height(),
          QRect(origin + QPoint(view.width(), 0), QSize(bar, view.height())));

    const QPoint offset(-FScrollX->value(), -FScrollY->value());
    const orvi::TWindowLayout layout = orvi::LayOutWindow(view.width(), view.height());
    for (int m = 0; m < orvi::mvCount; ++m)
        FMovable[static_cast<size_t>(m)]->setGeometry(
            Rect(layout[static_cast<size_t>(m)]).translated(offset));
    for (const auto& [widget, place] : FFixed)
        widget->move(place + offset);
    if (lblBandEdges) lblBandEdges->Place(layout, offset);
}

void TMainForm::PlaceOnScreen(const QScreen* Screen) {
    if (!Screen) return;
    const QRect area = Screen->availableGeometry();
    // The frame the window system adds, as far as it is known once the window exists there.
    if (!windowHandle()) create();
    const QSize frame = frameGeometry().size() - size();
    const QSize room = area.size() - frame;
    ApplyMinimumSize(room);
    const QSize before = size();
    const QSize wanted = before.boundedTo(room).expandedTo(minimumSize());
    const QPoint centred =
        area.center() - QPoint((wanted.width() + frame.width()) / 2, (wanted.height() + frame.height()) / 2);
    const orvi::TWindowGeometry placed = orvi::PlaceInside(
        {centred.x(), centred.y(), wanted.width() + frame.width(), wanted.height() + frame.height()},
        {area.x(), area.y(), area.width(), area.height()});
    resize(placed.Width - frame.width(), placed.Height - frame.height());
    move(placed.Left, placed.Top);
    if (size() != before) FForcedSize = size();
}

void TMainForm::ApplyMinimumSize(QSize Room) {
    // What lies above the controls' own area (nothing, or a menu bar) comes on top of their needs.
    const QSize above = size() - FPlotView->parentWidget()->size();
    const orvi::TSize least =
        orvi::MinimumSizeFor({Room.width() - above.width(), Room.height() - above.height()});
    setMinimumSize(least.Width + above.width(), least.Height + above.height());
}
