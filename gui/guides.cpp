// SPDX-License-Identifier: GPL-3.0-or-later
#include "guides.h"

#include "core/calibration.h"
#include "core/curves.h"
#include "dialogs.h"
#include "plaintext.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/session.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTextDocumentFragment>
#include <algorithm>
#include <iterator>

namespace {

// The tooltips of the controls that carry an object name.
struct TTip {
    const char* Control;
    const char* Text;
};
constexpr TTip kControlTips[] = {
    {"btnStart", "Start sweeping the instrument on the chosen port, or stop"},
    {"cbComPort", "The serial port of the instrument; \"Demo (sim)\" is a simulated one"},
    {"eCalRL", "R.L. calibration in dB, added to every return loss read"},
    {"eDDSFreq", "The clock of the instrument's DDS in Hz"},
    {"btnZoom", "Sweep the band between marker 1 and marker 2 (while sweeping); Alt+Left goes back"},
    {"eFstart", "Start frequency of the sweep in MHz"},
    {"eFend", "End frequency of the sweep in MHz"},
    {"cbSWR", "Draw the SWR, on the SWR scale left of the plot (1 to 10)"},
    {"cbRL", "Draw the return loss in dB, on the R.L. scale at the far left (0 to 30 dB)"},
    {"cbPhase", "Draw the reflection's phase in degrees, on the Phase scale right of the plot (0 to 180°)"},
    {"cbZ", "Draw |Z|, the impedance's magnitude in Ω, on the Z-X-R scale at the far right (0 to 400 Ω)"},
    {"cbXs", "Draw |Xs|, the series reactance in Ω, on the Z-X-R scale"},
    {"cbRs", "Draw Rs, the series resistance in Ω, on the Z-X-R scale"},
    {"rbCalcL", "Give a capacitance in pF: the inductance in µH that resonates with it at marker 1"},
    {"rbCalcC", "Give an inductance in µH: the capacitance in pF that resonates with it at marker 1"},
    {"eCorL", "The part given: a capacitance in pF (Calculate L) or an inductance in µH (Calculate C)"},
    {"lblCalcCorLfreq", "Marker 1's frequency in MHz"},
    {"lblResultCalcLorC", "The part that resonates: an inductance in µH or a capacitance in pF"},
    {"pbSweep", "How much of the sweep's reply has come in"},
    {"lblBandEdges", "Where the SWR crosses 2 and 1.5 either side of the lowest SWR (linear between the "
                     "points), and the bandwidth between"},
};

// What a screen reader calls the controls that show no text of their own, by object name.
constexpr TTip kControlNames[] = {
    {"cbComPort", "Serial port"},
    {"eSteps", "Steps"},
    {"eCalRL", "R.L. calibration, dB"},
    {"eDDSFreq", "DDS clock, Hz"},
    {"eFstart", "Start frequency, MHz"},
    {"eFend", "End frequency, MHz"},
    {"eCorL", "The part given"},
    {"pbSweep", "Sweep progress"},
    {"Panel", "Plot"},
    {"SmithChart", "Smith chart"},
    {"eTuneFreq", "Frequency to read out, MHz"},
    {"TuneTrend", "SWR trend"},
    {"eDtfDistance", "Longest distance"},
    {"cbDtfUnit", "Distance unit"},
    {"cbDtfCable", "Cable"},
    {"eDtfVF", "Velocity factor"},
    {"eDtfTop", "Highest frequency, MHz"},
    {"eDtfBeta", "Window beta"},
    {"cbDtfShow", "Show"},
    {"eDtfDegreesMHz", "Electrical length at, MHz"},
    {"DtfPlot", "Distance to fault plot"},
    {"eTuneTarget", "Trim to, MHz"},
    {"eTuneVf", "Stub velocity factor"},
    {"eMatchZ0", "Match to, ohms"},
    {"tblMatch", "Matching networks"},
    {"tblMemories", "Memories"},
    {"cbMemoryDifference", "Difference of the live sweep against"},
    {"pnlMemoryDifference", "Difference plot"},
    {"cbLogAntenna", "Antenna"},
    {"eLogNote", "Note"},
    {"tblLog", "Log entries"},
    {"pnlLogPlot", "Log plot: resonance, lowest SWR and bandwidth over time"},
};

// What a screen reader says of the pictures and the controls that carry no tooltip.
constexpr TTip kDescriptions[] = {
    {"cbSmithQ", "Draws the arcs of constant Q on the Smith chart"},
    {"cbSmithAdmittance", "Draws the admittance grid on the Smith chart"},
    {"btnSmithWhole", "Shows the whole Smith chart again after zooming in"},
    {"tblMatch", "The matching networks that match the load to the impedance typed"},
    {"eMatchZ0", "The impedance in ohms to match the load at marker 1 to"},
    {"cbMatchShow", "Shows the chosen network over the sweep on the plot and the Smith chart"},
    {"Panel", "The sweep's curves over frequency. Left click: marker 1, right click: marker 2; the arrow "
              "keys move the marker placed last"},
    {"SmithChart", "The sweep's impedance on the Smith chart, with the markers and the lowest SWR"},
    {"DtfPlot", "The chosen picture over distance or frequency; a click places the view's marker"},
};

// The headers of the Values frame's rows and columns, by their text.
constexpr TTip kHeaderTips[] = {
    {"Lowest SWR", "The point of the lowest SWR in the sweep (the green line)"},
    {"Marker 1", "Marker 1: left click on the plot; rest on its values to read the reference there"},
    {"Marker 2", "Marker 2: right click on the plot; rest on its values to read the reference there"},
    {"Frequency", "Frequency in MHz"},
    {"SWR", "Standing wave ratio"},
    {"R.L.", "Return loss in dB"},
    {"Phase", "Angle of the reflection in degrees, 0 to 180 (its sign is not measured)"},
    {"|Z|", "Magnitude of the impedance in Ω (or in the unit written beside it)"},
    {"Rs", "Series resistance in Ω (or in the unit written beside it)"},
    {"|Xs|", "Magnitude of the series reactance in Ω (or in the unit written beside it)"},
    {"L(uH)", "The inductance in µH (or in the unit written beside it) of that reactance at that frequency"},
    {"C(pF)", "The capacitance in pF (or in the unit written beside it) of that reactance at that frequency"},
    {"Q", "Quality factor |Xs| / Rs"},
};

} // namespace

TGuides::TGuides(QMenuBar& Bar, const TSession& Session, const TRemembered& Remembered,
                 const TDialogs& Dialogs, QObject* Parent)
    : QObject(Parent), FSession(Session), FRemembered(Remembered) {
    QMenu* help = Bar.addMenu(QStringLiteral("&Help"));
    help->setObjectName("mnuHelp");
    QAction* keys = help->addAction(QStringLiteral("&Mouse and keys"), this,
                                    [&Dialogs] { Dialogs.MouseAndKeys(MouseAndKeysText()); });
    keys->setObjectName("actMouseAndKeys");
    keys->setShortcut(QKeySequence::HelpContents);
    QAction* about = help->addAction(QStringLiteral("&About Orvi VNA"), this,
                                     [this, &Dialogs] { Dialogs.About(AboutText()); });
    about->setObjectName("actAbout");
}

QString TGuides::MouseAndKeysText() {
    return QStringLiteral(
        "On the plot:\n"
        "  Left click: marker 1 on the point under the pointer.\n"
        "  Right click: marker 2.\n"
        "  A click left or right of the plot area clears that marker.\n"
        "  Drag a marker's line with the button that placed it to move it.\n"
        "  \u2190 and \u2192: move the marker used last by one point; Shift+\u2190 and Shift+\u2192 by ten.\n"
        "  Escape: clears the marker used last.\n"
        "  Pointing at the plot shows the frequency and SWR under the pointer.\n"
        "\n"
        "Zoom (while sweeping): sweeps the band between the two markers.\n"
        "Alt+Left (View > Zoom back): the range before the last Zoom.\n"
        "Ctrl+M (View > Smith chart): the Smith chart of the sweep.\n"
        "Ctrl+R (Trace > Store as reference): keeps the sweep on screen as the reference, memory 1.\n"
        "Ctrl+Shift+R (Trace > Store as memory): keeps the sweep on screen as the next free memory.\n"
        "Ctrl+L (File > Logbook): the antenna logbook.\n"
        "Ctrl+T (View > Tune): large digits at marker 1, to read at arm's length while tuning.\n"
        "Ctrl+O (File > Open sweep): a saved sweep as the sweep on screen.\n"
        "Ctrl+S: export the sweep. Ctrl+C: copy the plot. Ctrl+Q: quit. F1: this list.\n"
        "\n"
        "Markers menu (the marker used last moves; the plot then takes the keys):\n"
        "  Ctrl+1 (Marker 1 at frequency), Ctrl+2 (Marker 2 at frequency): a typed frequency.\n"
        "  F3: next minimum of the search curve. Shift+F3: previous minimum.\n"
        "  F4: next maximum. Shift+F4: previous maximum.\n"
        "  F5: next X = 0 where the sign is told. Shift+F5: previous one.\n"
        "  F6: the next point of a typed SWR.\n"
        "Over the SWR or Z-X-R scale the wheel sets its top; a right click on its title, or the menu key "
        "on the plot, opens the scales' menu (also View > Scales).\n"
        "\n"
        "In an edit, Enter applies the value as leaving the edit does; the focus stays. In the frequency "
        "and calibration edits a typed comma is taken as the point.");
}

QString TGuides::AboutText() const {
    const QString settings = FRemembered.FileName();
    const TCalibrationState& state = FSession.Calibration();
    QString calibration = QStringLiteral("none");
    if (const std::optional<orvi::TCalibration>& cal = state.Calibration(); cal) {
        const std::string file = state.FileName().toStdString();
        calibration = state.InUse() ? QString::fromStdString(orvi::CalibratedNote(*cal, file))
                                    : QStringLiteral("none (%1; %2)")
                                          .arg(QString::fromStdString(orvi::CalibrationSummary(*cal)),
                                               state.Use() ? QStringLiteral("incomplete")
                                                           : QStringLiteral("switched off"));
    }
    return QStringLiteral("Orvi VNA %1\n\n"
                          "A front-end for a one-port antenna analyser on a serial port.\n\n"
                          "Copyright (C) 2026 the Orvi VNA developers.\n"
                          "This program is free software: you can redistribute it and/or modify it under the "
                          "terms of the GNU General Public License as published by the Free Software "
                          "Foundation, either version 3 of the License, or (at your option) any later "
                          "version (GPL-3.0-or-later). It comes with ABSOLUTELY NO WARRANTY.\n\n"
                          "Settings file: %2\n"
                          "Calibration in use: %3")
        .arg(QStringLiteral(ORVI_VERSION),
             settings.isEmpty() ? QStringLiteral("none (nothing is kept)") : settings, calibration);
}

void TGuides::Apply(QWidget& Window) {
    for (const TTip& tip : kControlTips)
        if (auto* control = Window.findChild<QWidget*>(QString::fromLatin1(tip.Control)))
            control->setToolTip(PlainToolTip(QString::fromUtf8(tip.Text)));
    const auto* values = Window.findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
    for (QLabel* label : values->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->objectName().isEmpty()) continue; // a value, not a header
        for (const TTip& tip : kHeaderTips)
            if (label->text() == QString::fromLatin1(tip.Control))
                label->setToolTip(PlainToolTip(QString::fromUtf8(tip.Text)));
    }
    DescribeControls(Window);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/orvivna-%1.png").arg(size), QSize(size, size));
    Window.setWindowIcon(icon);
}

void TGuides::DescribeControls(QWidget& Root) {
    for (QWidget* w : Root.findChildren<QWidget*>()) {
        const bool named =
            std::any_of(std::begin(kControlNames), std::end(kControlNames),
                        [w](const TTip& N) { return w->objectName() == QString::fromLatin1(N.Control); });
        if ((w->focusPolicy() == Qt::NoFocus && !named) || qobject_cast<QLabel*>(w)) continue;
        for (const TTip& described : kDescriptions)
            if (w->objectName() == QString::fromLatin1(described.Control) &&
                w->accessibleDescription().isEmpty())
                w->setAccessibleDescription(QString::fromUtf8(described.Text));
        if (w->accessibleName().isEmpty()) {
            for (const TTip& name : kControlNames)
                if (w->objectName() == QString::fromLatin1(name.Control))
                    w->setAccessibleName(QString::fromUtf8(name.Text));
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && w->accessibleName().isEmpty())
                w->setAccessibleName(button->text().remove(QLatin1Char('&')));
        }
        // The tooltip's own words: one that Qt would take for markup was wrapped to be shown as it is.
        if (w->accessibleDescription().isEmpty() && !w->toolTip().isEmpty())
            w->setAccessibleDescription(Qt::mightBeRichText(w->toolTip())
                                            ? QTextDocumentFragment::fromHtml(w->toolTip()).toPlainText()
                                            : w->toolTip());
    }
}
