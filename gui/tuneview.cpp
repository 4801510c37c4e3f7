// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuneview.h"

#include "core/calibration.h"
#include "core/dtf.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "core/sweepstatus.h"
#include "core/trim.h"
#include "gui/stdtext.h"
#include "plaintext.h"
#include "session/measurement.h"
#include "session/sweeplink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cmath>

namespace {

const QString kNoValue = QStringLiteral("\u2013");

// The bar of the trend: from the middle to the left, green, while the SWR falls; to the right, red,
// while it rises; its length the trend's share.
class TTrendBar : public QWidget {
public:
    using QWidget::QWidget;
    void SetTrend(const orvi::TSwrTrend& Trend) {
        if (Trend == FTrend) return;
        FTrend = Trend;
        update();
    }
    QSize sizeHint() const override { return {240, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 2, -1, -3);
        p.fillRect(r, palette().base());
        p.setPen(palette().mid().color());
        p.drawRect(r);
        const int middle = r.center().x();
        const int reach = static_cast<int>(FTrend.Share * (r.width() / 2 - 1));
        // Greyed with the digits when no sweep can come.
        const bool live = isEnabled();
        if (FTrend.Way == orvi::TTrendWay::Falling)
            p.fillRect(QRect(middle - reach, r.top() + 1, reach, r.height() - 1),
                       live ? QColor(0x20, 0xA0, 0x20) : palette().mid().color());
        else if (FTrend.Way == orvi::TTrendWay::Rising)
            p.fillRect(QRect(middle + 1, r.top() + 1, reach, r.height() - 1),
                       live ? QColor(0xD0, 0x30, 0x20) : palette().mid().color());
        p.setPen(palette().text().color());
        p.drawLine(middle, r.top(), middle, r.bottom());
    }

private:
    orvi::TSwrTrend FTrend;
};

QLabel* Digits(QWidget* Parent, const char* Name) {
    auto* label = NewPlainLabel(kNoValue, Parent);
    label->setObjectName(QString::fromLatin1(Name));
    label->setProperty("digits", true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TTuneView::TTuneView(TSession& Session, QWidget* Parent)
    : TSessionView(Session, Parent), FMeasure(Session.Measurement()),
      FVelocityFactor(orvi::kDefaultVelocityFactor) {
    setObjectName(QStringLiteral("TuneView"));
    setWindowTitle(QStringLiteral("Tune"));
    // Large enough to read at arm's length; the window's own small font stays for the choices.
    setStyleSheet(QStringLiteral("QWidget { font-size: 15px; }"
                                 "QLabel[digits=\"true\"] { font-size: 44px; font-weight: bold; }"
                                 "QLabel#lblTuneSWR { font-size: 80px; }"
                                 "QLabel[unit=\"true\"] { font-size: 22px; }"));

    rbTuneMarker1 = new QRadioButton(QStringLiteral("At marker 1"), this);
    rbTuneMarker1->setObjectName(QStringLiteral("rbTuneMarker1"));
    rbTuneMarker1->setChecked(true);
    rbTuneMarker1->setToolTip(
        PlainToolTip(QStringLiteral("Reads out the point of marker 1 (left click on the plot).")));
    rbTuneTyped = new QRadioButton(QStringLiteral("At"), this);
    rbTuneTyped->setObjectName(QStringLiteral("rbTuneTyped"));
    rbTuneTyped->setToolTip(
        PlainToolTip(QStringLiteral("Reads out the point nearest the frequency typed beside, in MHz.")));
    eTuneFreq = new QLineEdit(this);
    eTuneFreq->setObjectName(QStringLiteral("eTuneFreq"));
    eTuneFreq->setToolTip(
        PlainToolTip(QStringLiteral("A frequency in MHz to read out instead of marker 1; Enter takes it.")));
    lblTuneFreq = Digits(this, "lblTuneFreq");
    lblTuneDip = Digits(this, "lblTuneDip");
    lblTuneDip->setToolTip(
        PlainToolTip(QStringLiteral("The frequency of the lowest SWR of the sweep, in MHz.")));
    lblTuneSWR = Digits(this, "lblTuneSWR");
    lblTuneR = Digits(this, "lblTuneR");
    lblTuneX = Digits(this, "lblTuneX");
    lblTuneSignedX = NewPlainLabel(this);
    lblTuneSignedX->setObjectName(QStringLiteral("lblTuneSignedX"));
    lblTuneRL = NewPlainLabel(this);
    lblTuneRL->setObjectName(QStringLiteral("lblTuneRL"));
    FTrendBar = new TTrendBar(this);
    FTrendBar->setObjectName(QStringLiteral("TuneTrend"));
    FTrendBar->setToolTip(
        PlainToolTip(QStringLiteral("The SWR against the sweep before: green to the left while it falls, red "
                                    "to the right while it rises.")));
    lblTuneTrend = NewPlainLabel(this);
    lblTuneTrend->setObjectName(QStringLiteral("lblTuneTrend"));
    cbTuneNarrow = new QCheckBox(QStringLiteral("Narrow: %1 steps over \u00B1%2 %")
                                     .arg(orvi::kTuneSteps)
                                     .arg(orvi::kTuneHalfSpan * 100.0),
                                 this);
    cbTuneNarrow->setObjectName(QStringLiteral("cbTuneNarrow"));
    cbTuneNarrow->setToolTip(PlainToolTip(QStringLiteral(
        "Sweeps only about this frequency, so that the sweeps come back more often; untick it or close the "
        "view to get your range and steps back.")));
    lblTuneStatus = NewPlainLabel(this);
    lblTuneStatus->setObjectName(QStringLiteral("lblTuneStatus"));
    lblTuneStatus->setWordWrap(true);
    eTuneTarget = new QLineEdit(this);
    eTuneTarget->setObjectName(QStringLiteral("eTuneTarget"));
    eTuneTarget->setToolTip(PlainToolTip(
        QStringLiteral("The frequency the element should resonate at, in MHz; Enter takes it.")));
    eTuneVf = new QLineEdit(Str(orvi::FormatShortest(FVelocityFactor)), this);
    eTuneVf->setObjectName(QStringLiteral("eTuneVf"));
    eTuneVf->setToolTip(
        PlainToolTip(QStringLiteral("The velocity factor of the line a stub is cut from; Enter takes it.")));
    lblTuneTrim = NewPlainLabel(this);
    lblTuneTrim->setObjectName(QStringLiteral("lblTuneTrim"));
    lblTuneTrim->setWordWrap(true);

    const auto caption = [this](const QString& Text, bool Unit = false) {
        auto* label = NewPlainLabel(Text, this);
        if (Unit) label->setProperty("unit", true);
        return label;
    };
    auto* grid = new QGridLayout(Body());
    grid->addWidget(rbTuneMarker1, 0, 0, 1, 2);
    auto* typed = new QHBoxLayout;
    typed->addWidget(rbTuneTyped);
    typed->addWidget(eTuneFreq);
    typed->addWidget(caption(QStringLiteral("MHz")));
    grid->addLayout(typed, 0, 2, 1, 2);
    const auto row = [&](int Row, const QString& Name, QLabel* Value, const QString& Unit) {
        grid->addWidget(caption(Name, true), Row, 0);
        grid->addWidget(Value, Row, 1, 1, 2);
        grid->addWidget(caption(Unit, true), Row, 3);
    };
    row(1, QStringLiteral("f"), lblTuneFreq, QStringLiteral("MHz"));
    // The dip's frequency right under the marker's: tuning moves the one onto the other.
    row(2, QStringLiteral("dip"), lblTuneDip, QStringLiteral("MHz"));
    row(3, QStringLiteral("SWR"), lblTuneSWR, {});
    row(4, QStringLiteral("R"), lblTuneR, QStringLiteral("\u03A9"));
    row(5, QStringLiteral("|X|"), lblTuneX, QStringLiteral("\u03A9"));
    grid->addWidget(lblTuneSignedX, 6, 0, 1, 4);
    grid->addWidget(lblTuneRL, 7, 0, 1, 4);
    grid->addWidget(FTrendBar, 8, 0, 1, 3);
    grid->addWidget(lblTuneTrend, 8, 3);
    grid->addWidget(cbTuneNarrow, 9, 0, 1, 4);
    grid->addWidget(lblTuneStatus, 10, 0, 1, 4);
    auto* trim = new QHBoxLayout;
    trim->addWidget(caption(QStringLiteral("Trim to")));
    trim->addWidget(eTuneTarget);
    trim->addWidget(caption(QStringLiteral("MHz, stub VF")));
    trim->addWidget(eTuneVf);
    trim->addStretch(1);
    // Narrow, so that the view keeps the width of its digits.
    for (QLineEdit* edit : {eTuneTarget, eTuneVf})
        edit->setMaximumWidth(80);
    grid->addLayout(trim, 11, 0, 1, 4);
    grid->addWidget(lblTuneTrim, 12, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    connect(&Session, &TSession::BandTakenOver, this, [this](TBandOwner Owner) {
        if (Owner == TBandOwner::Tune) ShowNarrowed(std::nullopt);
    });
    connect(&Session, &TSession::Tick, this, [this] {
        if (const QString fault = LineFault(); fault != FFault) {
            FFault = fault;
            Refresh();
        }
    });
    connect(rbTuneMarker1, &QRadioButton::toggled, this, [this] { Refresh(); });
    connect(eTuneFreq, &QLineEdit::returnPressed, this, [this] { TypedFrequencyEntered(); });
    connect(cbTuneNarrow, &QCheckBox::toggled, this, [this](bool On) { NarrowToggled(On); });
    for (QLineEdit* edit : {eTuneTarget, eTuneVf})
        connect(edit, &QLineEdit::returnPressed, this, [this] { TrimEntered(); });
    Refresh();
}

void TTuneView::SessionChanged(TSession::TChanges What) {
    if (What & (TSession::chPoints | TSession::chRun)) FFault = LineFault();
    if (What & (TSession::chPoints | TSession::chMarkers | TSession::chSigns | TSession::chRun)) Refresh();
}

QString TTuneView::LineFault() const {
    // A saved sweep is what its file holds: nothing on the line makes it stale.
    if (!FMeasure.SavedName().isEmpty()) return {};
    const TSweepLink& link = Session().Link();
    // A run that ended on its own: no sweep comes until Start; one stopped by the user ended no worse.
    if (!link.Running())
        return link.LastFailure() == TSweepLink::TFailure::None
                   ? QString()
                   : QStringLiteral("Stopped: ") + link.LastFailureMessage().section(QLatin1Char('\n'), 0, 0);
    return Str(orvi::SweepFaultText(link.Progress(), link.PortText().toStdString()));
}

void TTuneView::ShowNarrowed(const std::optional<orvi::TNarrowBand>& Band) {
    FNarrowed = Band;
    const QSignalBlocker quiet(cbTuneNarrow);
    cbTuneNarrow->setChecked(Band.has_value());
    Refresh();
}

void TTuneView::showEvent(QShowEvent* Event) {
    // The sweeps missed while it was closed are no "sweep before".
    FTracker.Reset();
    TSessionView::showEvent(Event);
    Refresh();
}

void TTuneView::closeEvent(QCloseEvent* Event) {
    if (FNarrowed) {
        Session().ReleaseBand(TBandOwner::Tune);
        ShowNarrowed(std::nullopt);
    }
    QWidget::closeEvent(Event);
}

void TTuneView::TypedFrequencyEntered() {
    // The comma some keyboards give is taken as the program's point.
    const std::optional<double> mhz = orvi::ReadDecimal(eTuneFreq->text().replace(',', '.').toStdString());
    FTypedMHz.reset();
    if (mhz && *mhz >= 0.0) FTypedMHz = *mhz;
    if (rbTuneTyped->isChecked())
        Refresh();
    else
        rbTuneTyped->setChecked(true);
}

void TTuneView::NarrowToggled(bool On) {
    if (!On) {
        if (FNarrowed) {
            Session().ReleaseBand(TBandOwner::Tune);
            ShowNarrowed(std::nullopt);
        }
        return;
    }
    QString why;
    const int32_t index = PointIndex(why);
    std::optional<double> around;
    if (rbTuneTyped->isChecked())
        around = FTypedMHz;
    else if (index >= 0)
        around = FMeasure.Points().Get(index)->FFrequency;
    // With nothing to narrow about the box goes off again; the status line says why.
    if (!around) {
        ShowNarrowed(std::nullopt);
        return;
    }
    // The range and steps as set stay in the edits and the settings; the next requests take the band.
    const orvi::TNarrowBand band = orvi::NarrowAround(*around);
    if (const std::string refusal = Session().RequestBand(TBandOwner::Tune, band); !refusal.empty()) {
        ShowNarrowed(std::nullopt);
        emit Refused(QString::fromStdString(refusal));
        return;
    }
    ShowNarrowed(band);
}

int32_t TTuneView::PointIndex(QString& Why) const {
    const TVNAList& points = FMeasure.Points();
    if (rbTuneTyped->isChecked() && !FTypedMHz) {
        Why = QStringLiteral("Type a frequency in MHz and press Enter.");
        return -1;
    }
    if (!FMeasure.DataAvailable() || points.Count() == 0) {
        Why = QStringLiteral("No sweep on screen yet: press Start.");
        return -1;
    }
    int32_t index = Session().Markers().Index(1);
    if (rbTuneTyped->isChecked()) {
        const orvi::TSweepRequest& r = FMeasure.Request();
        index = orvi::NearestPoint(*FTypedMHz, r.StartKHz, r.EndKHz, r.Steps);
        if (index < 0)
            Why = QStringLiteral("%1 MHz lies outside the sweep on screen.")
                      .arg(Str(orvi::FormatShortest(*FTypedMHz)));
    } else if (index < 0) {
        Why = QStringLiteral("Marker 1 is off: click the plot with the left button.");
    }
    return index < points.Count() ? index : -1;
}

void TTuneView::Refresh() {
    // A closed view does no work per sweep; it catches up when it is shown.
    if (!isVisible()) return;
    QString why;
    const int32_t index = PointIndex(why);
    const int32_t dip = Session().LowSWRIndex();
    lblTuneDip->setText(FMeasure.DataAvailable() && dip >= 0 && dip < FMeasure.Points().Count()
                            ? Str(orvi::FormatValueRow(*FMeasure.Points().Get(dip))[orvi::vcF])
                            : kNoValue);
    if (index < 0) {
        for (QLabel* label : {lblTuneFreq, lblTuneSWR, lblTuneR, lblTuneX})
            label->setText(kNoValue);
        lblTuneSignedX->clear();
        lblTuneRL->clear();
        FTracker.Reset();
        FTrend = {};
    } else {
        const TVNAEntry& e = *FMeasure.Points().Get(index);
        // As the value rows read it: a point that measured no load shows no load's values.
        const orvi::TRowTexts texts = orvi::FormatValueRow(e);
        lblTuneFreq->setText(Str(texts[orvi::vcF]));
        lblTuneSWR->setText(Str(texts[orvi::vcSWR]));
        lblTuneR->setText(Str(texts[orvi::vcRs]));
        lblTuneX->setText(Str(texts[orvi::vcXs]));
        const std::vector<orvi::TToldSign>& signs = Session().Signs().Signs;
        const auto k = static_cast<size_t>(index);
        lblTuneSignedX->setText(
            Str(orvi::SignedXText(e.FXs, k < signs.size() ? signs[k] : orvi::TToldSign{})));
        // With a calibration correcting the sweep, the R.L. and its stated uncertainty.
        const std::vector<double>& uncertainty = FMeasure.Uncertainty();
        lblTuneRL->setText(k < uncertainty.size()
                               ? QStringLiteral("R.L. %1%2 dB, stated with the calibration")
                                     .arg(Str(texts[orvi::vcRL]), Str(orvi::UncertaintyCell(uncertainty[k])))
                               : QString());
        FTrend = FTracker.Offer(FMeasure.SweepsShown(), e.FFrequency, e.FSWR);
    }
    static_cast<TTrendBar*>(FTrendBar)->SetTrend(FTrend);
    lblTuneTrend->setText(FTrend.Way == orvi::TTrendWay::Falling  ? QStringLiteral("SWR falling")
                          : FTrend.Way == orvi::TTrendWay::Rising ? QStringLiteral("SWR rising")
                                                                  : QStringLiteral("SWR steady"));
    // Digits that no sweep can renew are greyed, and the line says why, as the status line does.
    for (QWidget* live :
         {static_cast<QWidget*>(lblTuneFreq), static_cast<QWidget*>(lblTuneSWR),
          static_cast<QWidget*>(lblTuneR), static_cast<QWidget*>(lblTuneX),
          static_cast<QWidget*>(lblTuneSignedX), FTrendBar, static_cast<QWidget*>(lblTuneTrend)})
        live->setEnabled(FFault.isEmpty());
    QStringList status;
    if (!FFault.isEmpty()) status << FFault;
    if (!why.isEmpty()) status << why;
    if (FNarrowed)
        status << QStringLiteral("Narrowed to %1\u2013%2 MHz, %3 steps: untick Narrow or close this view to "
                                 "get your range and steps back.")
                      .arg(Str(orvi::FormatMHz(FNarrowed->StartKHz)), Str(orvi::FormatMHz(FNarrowed->EndKHz)))
                      .arg(FNarrowed->Steps);
    lblTuneStatus->setText(status.join(QLatin1Char('\n')));
    ShowTrim();
}

void TTuneView::TrimEntered() {
    const std::optional<double> mhz = orvi::ReadDecimal(eTuneTarget->text().replace(',', '.').toStdString());
    FTargetMHz.reset();
    if (mhz && *mhz > 0.0 && std::isfinite(*mhz)) FTargetMHz = *mhz;
    const std::string vfText = eTuneVf->text().replace(',', '.').toStdString();
    const std::optional<double> vf = orvi::ReadDecimal(vfText);
    const std::string refusal = vf ? orvi::CheckVelocityFactor(*vf) : orvi::VelocityFactorBounds();
    if (refusal.empty()) {
        FVelocityFactor = *vf;
    } else {
        eTuneVf->setText(Str(orvi::FormatShortest(FVelocityFactor)));
        emit Refused(QString::fromStdString(refusal));
    }
    ShowTrim();
}

void TTuneView::ShowTrim() {
    lblTuneTrim->setText(TrimText());
    // The lines may need more room than the window has: it grows to show them whole.
    GrowToShow();
}

QString TTuneView::TrimText() const {
    if (!FMeasure.DataAvailable()) return {};
    const std::optional<orvi::TResonance> r =
        orvi::FindResonance(orvi::SweepLoads(FMeasure.Points(), Session().Signs().Signs));
    if (!r)
        return QStringLiteral(
            "No resonance within the sweep on screen: |X| is least at its end. Sweep a wider "
            "band.");
    const QString found =
        QStringLiteral("Resonance %1 MHz, %2.")
            .arg(Str(orvi::FormatFixed(r->FrequencyMHz, 3)), Str(orvi::ResonanceWayText(r->Way)));
    if (!FTargetMHz) return found + QStringLiteral(" Type the frequency to move it to and press Enter.");
    return found + QStringLiteral("\nA dipole or quarter-wave element, its length as 1/f: ") +
           Str(orvi::TrimChangeText(r->FrequencyMHz, *FTargetMHz)) +
           QStringLiteral(".\nA quarter-wave stub of velocity factor %1: %2 m now, %3 m for %4 MHz.")
               .arg(Str(orvi::FormatShortest(FVelocityFactor)),
                    Str(orvi::FormatFixed(orvi::QuarterWaveMetres(r->FrequencyMHz, FVelocityFactor), 3)),
                    Str(orvi::FormatFixed(orvi::QuarterWaveMetres(*FTargetMHz, FVelocityFactor), 3)),
                    Str(orvi::FormatShortest(*FTargetMHz)));
}
