// The remembered values: read once when the window is made, written whenever one is accepted.
#include "core/numtext.h"
#include "mainform.h"
#include "settingsstore.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTimer>

namespace {

// The check boxes in the order of the window's curves.
constexpr bool orvi::TCurveSet::*kCurveFields[cvCount] = {&orvi::TCurveSet::SWR,   &orvi::TCurveSet::RL,
                                                          &orvi::TCurveSet::Phase, &orvi::TCurveSet::Z,
                                                          &orvi::TCurveSet::Xs,    &orvi::TCurveSet::Rs};

} // namespace

// With no settings file named, no store is made here: the values already in FPrefs are applied,
// and Remember has nowhere to write.
void TMainForm::ApplyPreferences() {
    if (!FOptions.SettingsFile.empty()) {
        FStore = std::make_unique<TSettingsStore>(QString::fromStdString(FOptions.SettingsFile));
        FPrefs = FStore->Load();
    }
    {
        // The lock covers just these four writes, so the widgets below are filled without holding
        // it.
        std::lock_guard lock(CS);
        FUIStart = FPrefs.StartKHz;
        FUIEnd = FPrefs.EndKHz;
        FUISteps = FPrefs.Steps;
        FUIDDSF = FPrefs.DDSClockHz;
    }
    FShown = {FUIStart, FUIEnd, FUISteps, orvi::DDSStepPerKHz(FUIDDSF)};
    FCalRL = FPrefs.CalRL;
    FCalcCorL = FPrefs.CalcValue;
    eSteps->setText(QString::number(FUISteps));
    eDDSFreq->setText(QString::number(FUIDDSF));
    eCalRL->setText(QString::fromStdString(orvi::FormatShortest(FCalRL)));
    eCorL->setText(QString::fromStdString(orvi::FormatShortest(FCalcCorL)));
    // Box c and kCurveFields[c] must mean the same curve. RememberCurves uses the same pairing to
    // write, so a change of order has to be made in both arrays.
    for (size_t c = 0; c < FCurveBoxes.size(); ++c)
        FCurveBoxes[c]->setChecked(FPrefs.Curves.*kCurveFields[c]);
    rbCalcL->setChecked(FPrefs.CalcMode == orvi::TCalcMode::L);
    findChild<QRadioButton*>(QStringLiteral("rbCalcC"))->setChecked(FPrefs.CalcMode == orvi::TCalcMode::C);
    // setChecked does not emit clicked, so the calculator's labels are set by a direct call.
    rbCalcLClick();
}

// Callers change FPrefs first and then name the fields they changed. Without a store this does
// nothing.
void TMainForm::Remember(std::initializer_list<orvi::TPrefField> Fields) {
    if (FStore) FStore->Save(FPrefs, Fields);
}

void TMainForm::RememberPort(const orvi::PortEntry& Entry) {
    FPrefs.PortPath = orvi::PortPath(Entry);
    // A USB adapter is found again by its serial number when it comes back under another name.
    FPrefs.PortSerial = QSerialPortInfo(QString::fromStdString(FPrefs.PortPath)).serialNumber().toStdString();
    Remember({orvi::TPrefField::PortPath, orvi::TPrefField::PortSerial});
}

void TMainForm::RememberCurves() {
    for (size_t c = 0; c < FCurveBoxes.size(); ++c)
        FPrefs.Curves.*kCurveFields[c] = FCurveBoxes[c]->isChecked();
    Remember({orvi::TPrefField::Curves});
}

void TMainForm::RememberExportFolder(const QString& Path) {
    // Path is the exported file, not its folder: /home/u/sweeps/a.csv stores /home/u/sweeps.
    FPrefs.ExportFolder = QFileInfo(Path).absolutePath().toStdString();
    Remember({orvi::TPrefField::ExportFolder});
}

void TMainForm::RestoreGeometry() {
    if (!FPrefs.Geometry) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    // The available area leaves out task bars and docks, so a place saved on another screen layout
    // is fitted into usable space.
    const QRect area = screen->availableGeometry();
    const orvi::TWindowGeometry placed =
        orvi::PlaceInside(*FPrefs.Geometry, {area.x(), area.y(), area.width(), area.height()});
    setGeometry(placed.Left, placed.Top, placed.Width, placed.Height);
}

void TMainForm::GeometryChanged() {
    // Moves and resizes before the window was first shown are not the user's and are not stored.
    if (!FWasShown || !FStore) return;
    // A drag moves the window many times a second; the place is written once it has settled.
    if (!FGeometryTimer) {
        FGeometryTimer = new QTimer(this);
        FGeometryTimer->setSingleShot(true);
        FGeometryTimer->setInterval(500);
        connect(FGeometryTimer, &QTimer::timeout, this, [this] { RememberGeometry(); });
    }
    // Starting a running timer begins its 500 ms anew: moves at 0, 300 and 600 ms give one write
    // at 1100 ms.
    FGeometryTimer->start();
}

void TMainForm::RememberGeometry() {
    // A direct call makes a pending write needless, so the timer is stopped first.
    if (FGeometryTimer) FGeometryTimer->stop();
    // The size of a maximised, full-screen or minimised window would replace the normal one that
    // RestoreGeometry needs.
    if (!FWasShown || isMaximized() || isFullScreen() || isMinimized()) return;
    const QRect g = geometry();
    FPrefs.Geometry = orvi::TWindowGeometry{g.x(), g.y(), g.width(), g.height()};
    Remember({orvi::TPrefField::Geometry});
}
