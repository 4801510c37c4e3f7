// SPDX-License-Identifier: GPL-3.0-or-later
#include "dtfview.h"

#include "core/numtext.h"
#include "core/settings.h"
#include "gui/stdtext.h"
#include "panelplus.h"
#include "plaintext.h"
#include "session/measurement.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>

namespace {

QString Fixed(double Value, int Decimals) {
    return Str(orvi::FormatFixed(Value, Decimals));
}

// A reflection with its sign: + towards a higher impedance or an open.
QString Signed(double Value) {
    return (Value >= 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + Fixed(std::fabs(Value), 3);
}

std::optional<double> Number(const QLineEdit* Edit) {
    return orvi::ParseDouble(
        orvi::Trim(Edit->text().replace(QLatin1Char(','), QLatin1Char('.')).toStdString()));
}

// A grid step of 1, 2 or 5 times a power of ten that cuts Span into about five parts.
double GridStep(double Span) {
    const double raw = Span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / power;
    return (n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0) * power;
}

// The top of an axis that holds Value, on its grid; at least Least.
double AxisTop(double Value, double Least) {
    const double top = std::max(Value, Least);
    const double step = GridStep(top);
    return std::ceil(top / step - 1e-9) * step;
}

QString TickText(double Value, double Step) {
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(Step) - 1e-9)));
    return Fixed(Value, decimals);
}

QPen Pen(TGraphicsColor Color, qreal Width, Qt::PenStyle Style = Qt::SolidLine) {
    return QPen(ToQColor(Color), Width, Style, Qt::FlatCap, Qt::RoundJoin);
}

// The cable choice has room for an entry of the built-in list, its name and velocity factor.
constexpr int kCableShownChars = 36;
constexpr int kCableNameShownChars = 24;

} // namespace

std::string BuiltInCables() {
    QFile file(QStringLiteral(":/cables.txt"));
    const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT(opened);
    return file.readAll().toStdString();
}

TDtfView::TDtfView(TSession& Session, const QString& CableList, QWidget* Parent)
    : TSessionView(Session, Parent), FMeasure(Session.Measurement()),
      FPlanner(
          [&Session] { return Session.Setting(TRequestField::DDSClock); },
          [&Session](const orvi::TNarrowBand& Band) { return Session.RequestBand(TBandOwner::Dtf, Band); },
          [&Session] { Session.ReleaseBand(TBandOwner::Dtf); }),
      FCables(CableList, BuiltInCables()), eDtfDistance(new QLineEdit(this)), cbDtfUnit(new QComboBox(this)),
      cbDtfCable(new QComboBox(this)), eDtfVF(new QLineEdit(this)), eDtfTop(new QLineEdit(this)),
      eDtfBeta(new QLineEdit(this)), cbDtfShow(new QComboBox(this)),
      btnDtfSweep(new QPushButton(QStringLiteral("Sweep for distance"), this)),
      btnDtfCableLength(new QPushButton(QStringLiteral("Measure cable length"), this)),
      btnDtfFeedLine(new QPushButton(QStringLiteral("Use as feed line"), this)),
      eDtfDegreesMHz(new QLineEdit(this)), FSurface(new TPanelPlus(this)), lblDtfSweep(NewPlainLabel(this)),
      lblDtfMarker(NewPlainLabel(this)), lblDtfPeaks(NewPlainLabel(this)), lblDtfCable(NewPlainLabel(this)),
      lblDtfLoss(NewPlainLabel(this)) {
    setObjectName("DtfView");
    setWindowTitle(QStringLiteral("Distance to fault"));

    eDtfDistance->setObjectName("eDtfDistance");
    cbDtfUnit->setObjectName("cbDtfUnit");
    cbDtfCable->setObjectName("cbDtfCable");
    eDtfVF->setObjectName("eDtfVF");
    eDtfTop->setObjectName("eDtfTop");
    eDtfBeta->setObjectName("eDtfBeta");
    cbDtfShow->setObjectName("cbDtfShow");
    btnDtfSweep->setObjectName("btnDtfSweep");
    btnDtfCableLength->setObjectName("btnDtfCableLength");
    btnDtfFeedLine->setObjectName("btnDtfFeedLine");
    eDtfDegreesMHz->setObjectName("eDtfDegreesMHz");
    FSurface->setObjectName("DtfPlot");
    lblDtfSweep->setObjectName("lblDtfSweep");
    lblDtfMarker->setObjectName("lblDtfMarker");
    lblDtfPeaks->setObjectName("lblDtfPeaks");
    lblDtfCable->setObjectName("lblDtfCable");
    lblDtfLoss->setObjectName("lblDtfLoss");

    cbDtfUnit->addItems({QStringLiteral("m"), QStringLiteral("ft")});
    // A long name is elided, in full in its tip, so that it can't widen the window.
    cbDtfCable->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDtfCable->setMinimumContentsLength(kCableShownChars);
    const int nameWidth = cbDtfCable->fontMetrics().averageCharWidth() * kCableNameShownChars;
    for (const orvi::TCable& cable : FCables.Cables()) {
        cbDtfCable->addItem(cbDtfCable->fontMetrics().elidedText(Str(cable.Name), Qt::ElideRight, nameWidth) +
                            QStringLiteral("  (VF ") + Str(orvi::FormatShortest(cable.VelocityFactor)) +
                            QStringLiteral(")"));
        cbDtfCable->setItemData(cbDtfCable->count() - 1, PlainToolTip(Str(cable.Name)), Qt::ToolTipRole);
    }
    cbDtfCable->addItem(QStringLiteral("Velocity factor as typed"));
    cbDtfCable->setCurrentIndex(FCables.FirstEntry());
    cbDtfShow->addItems({QStringLiteral("Impulse |h| over distance"),
                         QStringLiteral("Step response over distance"),
                         QStringLiteral("Return loss over distance, dB"),
                         QStringLiteral("Loss over frequency (far end open)")});
    ShowDistance();
    eDtfVF->setText(Str(orvi::FormatShortest(FPlanner.VelocityFactor())));
    eDtfTop->setText(Str(orvi::FormatMHz(FPlanner.TopKHz())));
    eDtfBeta->setText(Str(orvi::FormatShortest(FPlanner.Beta())));
    eDtfDegreesMHz->setText(Str(orvi::FormatShortest(FPlanner.DegreesMHz())));
    eDtfDistance->setToolTip(
        PlainToolTip(QStringLiteral("The longest distance along the line to look at: the sweep's step is "
                                    "chosen so that the line repeats only far beyond it.")));
    eDtfTop->setToolTip(
        PlainToolTip(QStringLiteral("The highest frequency of the sweep: the higher, the finer the "
                                    "resolution, and the more steps.")));
    eDtfBeta->setToolTip(
        PlainToolTip(QStringLiteral("The Kaiser window's beta: larger gives lower side lobes and wider "
                                    "peaks.")));
    btnDtfSweep->setToolTip(
        PlainToolTip(QStringLiteral("Sweep the plan again, after the tuning view, Zoom or a calibration "
                                    "standard took the sweep's place.")));
    btnDtfSweep->setEnabled(false);
    cbDtfUnit->setToolTip(PlainToolTip(QStringLiteral("Distances in metres or in feet.")));
    eDtfVF->setToolTip(PlainToolTip(
        QStringLiteral("The cable's velocity factor, 0.1 to 1: typed when the cable is \"Velocity "
                       "factor as typed\", else the cable list's.")));
    cbDtfShow->setToolTip(PlainToolTip(
        QStringLiteral("What the plot shows: the reflection over distance, the step response "
                       "(the impedance's profile), the reflection as return loss in dB (0 dB at the "
                       "top; a fault reaches up), or the loss of a line open at its far end.")));
    btnDtfCableLength->setToolTip(
        PlainToolTip(QStringLiteral("With the far end open or shorted: the length from the first "
                                    "strong reflection, and its electrical length.")));
    btnDtfFeedLine->setToolTip(PlainToolTip(
        QStringLiteral("Take the cable measured off the sweeps from now on: the sweep is shown at its far "
                       "end, the antenna at its feed point (Trace > Feed line… to change or remove it).")));
    btnDtfFeedLine->setEnabled(false);
    eDtfDegreesMHz->setToolTip(
        PlainToolTip(QStringLiteral("The frequency, in MHz, of the electrical length in degrees.")));
    const QString cableTip =
        QStringLiteral("The cable: its velocity factor and loss per 100 m from the cable "
                       "list (cables.txt in the settings folder, when there is one).");
    cbDtfCable->setToolTip(PlainToolTip(
        FCables.Issues().isEmpty() ? cableTip : cableTip + QStringLiteral("\n") + FCables.Issues()));
    lblDtfCable->setText(QStringLiteral("Cable length: with the far end open or shorted, press Measure cable "
                                        "length."));
    for (QLabel* label : {lblDtfSweep, lblDtfMarker, lblDtfPeaks, lblDtfCable, lblDtfLoss}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // Three rows of controls, narrow enough for a small screen: what to look at, the cable, then how
    // to show it.
    const auto row = [this](std::initializer_list<std::pair<const char*, QWidget*>> Items) {
        auto* line = new QHBoxLayout;
        for (const auto& [text, widget] : Items) {
            if (text) line->addWidget(NewPlainLabel(QString::fromUtf8(text), this));
            line->addWidget(widget);
            line->addSpacing(8);
        }
        line->addStretch(1);
        return line;
    };
    for (QLineEdit* edit : {eDtfDistance, eDtfVF, eDtfTop, eDtfBeta, eDtfDegreesMHz})
        edit->setMaximumWidth(64);
    auto* layout = new QVBoxLayout(Body());
    layout->addLayout(row({{"Longest distance", eDtfDistance},
                           {nullptr, cbDtfUnit},
                           {"Up to, MHz", eDtfTop},
                           {nullptr, btnDtfSweep}}));
    layout->addLayout(row({{"Cable", cbDtfCable}, {"VF", eDtfVF}}));
    layout->addLayout(row({{"Show", cbDtfShow},
                           {"Window \u03b2", eDtfBeta},
                           {nullptr, btnDtfCableLength},
                           {nullptr, btnDtfFeedLine},
                           {"at, MHz", eDtfDegreesMHz}}));
    layout->addWidget(FSurface, 1);
    for (QLabel* readout : {lblDtfSweep, lblDtfMarker, lblDtfPeaks, lblDtfCable, lblDtfLoss})
        layout->addWidget(readout);
    FSurface->setMinimumSize(320, 200);
    FSurface->setMouseTracking(true);
    FSurface->SetPicture(&FPicture);
    FSurface->OnResize = [this] { Render(); };
    FSurface->OnMouseDown = [this](Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        if (Button == Qt::LeftButton) Press(X, Y);
    };
    FSurface->OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) Press(X, Y);
    };
    resize(760, 600);

    connect(eDtfDistance, &QLineEdit::editingFinished, this, [this] { DistanceEdited(); });
    connect(eDtfVF, &QLineEdit::editingFinished, this, [this] { VelocityEdited(); });
    connect(eDtfTop, &QLineEdit::editingFinished, this, [this] { TopEdited(); });
    connect(eDtfBeta, &QLineEdit::editingFinished, this, [this] { BetaEdited(); });
    connect(eDtfDegreesMHz, &QLineEdit::editingFinished, this, [this] {
        const std::optional<double> mhz = Number(eDtfDegreesMHz);
        if (!mhz || !(*mhz > 0.0)) {
            Refuse(eDtfDegreesMHz,
                   QStringLiteral("The frequency of the electrical length must lie above 0 MHz."),
                   Str(orvi::FormatShortest(FPlanner.DegreesMHz())));
            return;
        }
        FPlanner.SetDegreesMHz(*mhz);
        if (FPlanner.CableLengthAsked()) ShowCableLength();
    });
    connect(cbDtfUnit, &QComboBox::currentIndexChanged, this, [this] { UnitChosen(); });
    connect(cbDtfCable, &QComboBox::currentIndexChanged, this, [this] { CableChosen(); });
    connect(cbDtfShow, &QComboBox::currentIndexChanged, this, [this](int Index) {
        FShow = static_cast<TShow>(Index);
        ShowReadouts();
        Render();
    });
    connect(btnDtfSweep, &QPushButton::clicked, this, [this] {
        if (const QString refusal =
                Replan(FPlanner.DistanceMetres(), FPlanner.VelocityFactor(), FPlanner.TopKHz());
            !refusal.isEmpty())
            lblDtfSweep->setText(refusal);
    });
    connect(btnDtfCableLength, &QPushButton::clicked, this, [this] { MeasureCableLength(); });
    connect(btnDtfFeedLine, &QPushButton::clicked, this, [this] { UseAsFeedLine(); });
    connect(&Session, &TSession::BandTakenOver, this, [this](TBandOwner Owner, const QString& Why) {
        if (Owner == TBandOwner::Dtf) SweepTakenOver(Why);
    });
    FMarkers = MarkerLinesOf(Session);
    CableChosen();
}

double TDtfView::UnitMetres() const {
    return FUnit == TUnit::Feet ? kMetresPerFoot : 1.0;
}

QString TDtfView::DistanceText(double Metres) const {
    return Fixed(Metres / UnitMetres(), 2) +
           (FUnit == TUnit::Feet ? QStringLiteral(" ft") : QStringLiteral(" m"));
}

void TDtfView::Refuse(QLineEdit* Edit, const QString& Message, const QString& InUse) {
    lblDtfSweep->setText(Message);
    Edit->setText(InUse);
}

void TDtfView::DistanceEdited() {
    // The distance as shown stands for the one in use, which its text may round.
    if (eDtfDistance->text() == FDistanceShown) return;
    const std::optional<double> value = Number(eDtfDistance);
    const QString inUse = FDistanceShown;
    if (!value || !(*value > 0.0) || !std::isfinite(*value)) {
        Refuse(eDtfDistance, Str(orvi::DistanceBounds()), inUse);
        return;
    }
    if (const QString refusal = Replan(*value * UnitMetres(), FPlanner.VelocityFactor(), FPlanner.TopKHz());
        !refusal.isEmpty()) {
        Refuse(eDtfDistance, refusal, inUse);
        return;
    }
    ShowDistance();
}

void TDtfView::ShowDistance() {
    FDistanceShown = Str(orvi::FormatDecimal(FPlanner.DistanceMetres() / UnitMetres(), 2));
    eDtfDistance->setText(FDistanceShown);
}

void TDtfView::CableChosen() {
    const int index = cbDtfCable->currentIndex();
    const orvi::TCable* const cable = FCables.CableOf(index);
    eDtfVF->setReadOnly(cable != nullptr);
    const double vf = cable ? cable->VelocityFactor : FPlanner.VelocityFactor();
    // Before the view is first shown there is no plan to change: it is made when the view shows.
    if (isVisible() && vf != FPlanner.VelocityFactor()) {
        if (const QString refusal = Replan(FPlanner.DistanceMetres(), vf, FPlanner.TopKHz());
            !refusal.isEmpty()) {
            // The cable in use stays chosen.
            const QSignalBlocker quiet(cbDtfCable);
            cbDtfCable->setCurrentIndex(FCables.Chosen());
            eDtfVF->setReadOnly(FCables.Cable() != nullptr);
            lblDtfSweep->setText(refusal);
            return;
        }
    }
    FCables.Choose(index);
    FPlanner.SetVelocityFactor(vf);
    eDtfVF->setText(Str(orvi::FormatShortest(vf)));
    ShowReadouts();
    Render();
}

void TDtfView::VelocityEdited() {
    if (FCables.Cable()) return;
    const std::optional<double> value = Number(eDtfVF);
    const QString inUse = Str(orvi::FormatShortest(FPlanner.VelocityFactor()));
    const std::string refusal = value ? orvi::CheckVelocityFactor(*value) : orvi::VelocityFactorBounds();
    if (!refusal.empty()) {
        Refuse(eDtfVF, Str(refusal), inUse);
        return;
    }
    if (*value == FPlanner.VelocityFactor()) return;
    if (const QString planRefusal = Replan(FPlanner.DistanceMetres(), *value, FPlanner.TopKHz());
        !planRefusal.isEmpty())
        Refuse(eDtfVF, planRefusal, inUse);
}

void TDtfView::TopEdited() {
    const orvi::SettingCheck<int32_t> check = orvi::CheckEndKHz(eDtfTop->text().toStdString());
    const QString inUse = Str(orvi::FormatMHz(FPlanner.TopKHz()));
    if (!check.Accepted()) {
        Refuse(eDtfTop, Str(check.Message), inUse);
        return;
    }
    if (check.Value == FPlanner.TopKHz()) return;
    if (const QString refusal = Replan(FPlanner.DistanceMetres(), FPlanner.VelocityFactor(), check.Value);
        !refusal.isEmpty())
        Refuse(eDtfTop, refusal, inUse);
}

void TDtfView::BetaEdited() {
    const std::optional<double> value = Number(eDtfBeta);
    if (!value || !(*value >= 0.0 && *value <= orvi::kMaxKaiserBeta)) {
        Refuse(eDtfBeta, Str(orvi::KaiserBetaBounds()), Str(orvi::FormatShortest(FPlanner.Beta())));
        return;
    }
    FPlanner.SetBeta(*value);
    Update();
}

void TDtfView::UnitChosen() {
    FUnit = static_cast<TUnit>(cbDtfUnit->currentIndex());
    ShowDistance();
    ShowReadouts();
    if (FPlanner.CableLengthAsked()) ShowCableLength();
    Render();
}

QString TDtfView::Replan(double DistanceMetres, double VelocityFactor, int32_t TopKHz) {
    if (const std::string refusal = FPlanner.Replan(DistanceMetres, VelocityFactor, TopKHz); !refusal.empty())
        return Str(refusal);
    // A marker beyond the picture would read the last sample as if it stood there.
    if (FMarkerMetres > FPlanner.DistanceMetres()) FMarkerMetres = -1.0;
    FTakenOver.clear();
    btnDtfSweep->setEnabled(false);
    // Update measures the cable length again at the velocity factor and longest distance now in use.
    Update();
    return {};
}

TDtfView::~TDtfView() {
    for (QLineEdit* edit : {eDtfDistance, eDtfVF, eDtfTop, eDtfBeta, eDtfDegreesMHz})
        edit->disconnect(this);
}

void TDtfView::SweepTakenOver(const QString& Why) {
    FPlanner.TakenOver();
    FTakenOver = Why + QStringLiteral(": press Sweep for distance to sweep the plan again.");
    btnDtfSweep->setEnabled(true);
    ShowReadouts();
}

void TDtfView::GiveBack() {
    FPlanner.GiveBack();
    FTakenOver.clear();
}

void TDtfView::showEvent(QShowEvent* Event) {
    if (!FPlanner.Sweeping()) {
        if (const QString refusal =
                Replan(FPlanner.DistanceMetres(), FPlanner.VelocityFactor(), FPlanner.TopKHz());
            !refusal.isEmpty()) {
            lblDtfSweep->setText(refusal);
            btnDtfSweep->setEnabled(true);
        }
    }
    TSessionView::showEvent(Event);
    Render();
}

void TDtfView::closeEvent(QCloseEvent* Event) {
    GiveBack();
    QWidget::closeEvent(Event);
}

void TDtfView::SessionChanged(TSession::TChanges What) {
    const TMarkerLines markers = MarkerLinesOf(Session());
    const bool moved = markers != FMarkers;
    FMarkers = markers;
    if (What & TSession::chPoints) {
        Update();
    } else if (moved) {
        // The loss is read at the markers.
        ShowReadouts();
        if (FShow == TShow::Loss) Render();
    }
}

void TDtfView::Update() {
    if (FMeasure.DataAvailable())
        FPlanner.Take(FMeasure.Points(), FMeasure.Request());
    else
        FPlanner.Clear();
    ShowReadouts();
    // A length told of the sweep before would speak of a line that may be gone.
    if (FPlanner.CableLengthAsked()) ShowCableLength();
    Render();
}

void TDtfView::ShowReadouts() {
    const orvi::THarmonicPlan& plan = FPlanner.Plan();
    if (!FTakenOver.isEmpty()) {
        lblDtfSweep->setText(FTakenOver);
    } else if (FPlanner.Transformed()) {
        const double stepHz = FPlanner.StepHz();
        const int32_t steps = FPlanner.Steps();
        lblDtfSweep->setText(
            QStringLiteral("%1 steps of %2 kHz to %3 MHz: the line repeats every %4, resolution %5")
                .arg(steps)
                .arg(Str(orvi::FormatDecimal(stepHz / 1000.0, 3)),
                     Str(orvi::FormatDecimal(stepHz * steps / 1e6, 3)), DistanceText(FPlanner.RangeMetres()),
                     DistanceText(FPlanner.ResolutionMetres())));
    } else if (plan.Ok()) {
        lblDtfSweep->setText(
            QStringLiteral("Waiting for a sweep of %1 steps of %2 kHz to %3 MHz: press Start in "
                           "the main window.")
                .arg(plan.Steps)
                .arg(Str(orvi::FormatDecimal(plan.StepHz / 1000.0, 3)),
                     Str(orvi::FormatDecimal(plan.StepHz * plan.Steps / 1e6, 3))));
    }

    // The marker: a distance on the transform's pictures, a point of the sweep on the loss picture.
    QString marker = QStringLiteral("Marker: click the plot");
    const std::vector<double>& losses = FPlanner.Losses();
    if (FShow == TShow::Loss) {
        if (FMarkerIndex >= 0 && static_cast<size_t>(FMarkerIndex) < losses.size())
            marker = LossText(QStringLiteral("Marker"), FMarkerIndex);
    } else if (FPlanner.Transformed() && FMarkerMetres >= 0.0) {
        const size_t j = FPlanner.SampleNear(FMarkerMetres);
        marker =
            QStringLiteral("Marker: %1, reflection %2 (return loss %3 dB), step response %4")
                .arg(DistanceText(FPlanner.Distance(static_cast<int32_t>(j))), Signed(FPlanner.Impulse()[j]),
                     Fixed(orvi::DistanceReturnLossDb(FPlanner.Impulse()[j]), 1), Signed(FPlanner.Step()[j]));
    }
    lblDtfMarker->setText(marker);

    QStringList peaks;
    const std::vector<orvi::TDistancePeak>& found = FPlanner.Peaks();
    for (size_t i = 0; i < found.size() && i < kListedPeaks; ++i)
        peaks << DistanceText(found[i].Metres) + QStringLiteral(" ") + Signed(found[i].Reflection);
    lblDtfPeaks->setText(QStringLiteral("Largest peaks: ") +
                         (peaks.isEmpty() ? QStringLiteral("\u2013") : peaks.join(QStringLiteral(",   "))));

    QStringList lines;
    const auto add = [&](const QString& Name, int32_t Index) {
        if (Index >= 0 && static_cast<size_t>(Index) < losses.size()) lines << LossText(Name, Index);
    };
    add(QStringLiteral("Marker 1"), FMarkers.Marker1);
    add(QStringLiteral("Marker 2"), FMarkers.Marker2);
    lblDtfLoss->setText(lines.isEmpty() ? QStringLiteral("Loss (far end open): place the plot's markers, or "
                                                         "click the loss picture")
                                        : lines.join(QStringLiteral("\n")));
}

QString TDtfView::LossText(const QString& Name, int32_t Index) const {
    const double mhz = FMeasure.Points().Get(Index)->FFrequency;
    QString text =
        QStringLiteral("%1: %2 MHz, loss %3 (far end open)")
            .arg(Name, Fixed(mhz, 3), Str(orvi::LossText(FPlanner.Losses()[static_cast<size_t>(Index)])));
    const std::optional<orvi::TDistancePeak>& end = FPlanner.FarEnd();
    if (const std::optional<double> listed = end ? FCables.ListedLossDb(end->Metres, mhz) : std::nullopt)
        text += QStringLiteral("; %1 of %2 by the cable list: %3 dB")
                    .arg(Str(FCables.Cable()->Name), DistanceText(end->Metres), Fixed(*listed, 2));
    return text;
}

void TDtfView::MeasureCableLength() {
    FPlanner.MeasureCableLength();
    ShowCableLength();
}

void TDtfView::ShowCableLength() {
    btnDtfFeedLine->setEnabled(FPlanner.Transformed() && FPlanner.CableLength().has_value());
    if (!FPlanner.Transformed()) {
        lblDtfCable->setText(QStringLiteral("Cable length: no sweep on the harmonic grid yet."));
        return;
    }
    const std::optional<orvi::TDistancePeak>& length = FPlanner.CableLength();
    if (!length) {
        lblDtfCable->setText(
            QStringLiteral("Cable length: no far end found. Is the far end open or shorted, and "
                           "within the longest distance?"));
        return;
    }
    lblDtfCable->setText(
        QStringLiteral("Cable length: %1 (far end %2, reflection %3); electrical length %4\u00b0 at %5 MHz")
            .arg(DistanceText(length->Metres),
                 length->Reflection >= 0.0 ? QStringLiteral("open or higher")
                                           : QStringLiteral("shorted or lower"),
                 Signed(length->Reflection), Fixed(FPlanner.ElectricalDegrees(), 1),
                 Str(orvi::FormatShortest(FPlanner.DegreesMHz()))));
}

void TDtfView::UseAsFeedLine() {
    const std::optional<orvi::TDistancePeak>& length = FPlanner.CableLength();
    if (!length) return;
    // A velocity factor as typed comes without a loss figure: the line is taken as lossless, and says so.
    const orvi::TFeedLine line = FCables.Cable()
                                     ? orvi::CableFeedLine(*FCables.Cable(), length->Metres)
                                     : orvi::FigureFeedLine(length->Metres, FPlanner.VelocityFactor(), 0.0);
    const std::string refusal = Session().SetFeedLine(line);
    MeasureCableLength();
    lblDtfCable->setText(lblDtfCable->text() + QStringLiteral("\n") +
                         (refusal.empty()
                              ? QStringLiteral("Taken off as the feed line: ") + Str(orvi::FeedLineText(line))
                              : Str(refusal)));
}

QRectF TDtfView::CurveArea() const {
    const QSize size = FSurface->size();
    return {double(kLeftMargin), double(kEdgeMargin),
            std::max(1.0, double(size.width() - kLeftMargin - kEdgeMargin)),
            std::max(1.0, double(size.height() - kEdgeMargin - kBottomMargin))};
}

double TDtfView::ColumnOfMetres(double Metres) const {
    const QRectF area = CurveArea();
    return area.left() + Metres / FPlanner.DistanceMetres() * area.width();
}

double TDtfView::ColumnOfPoint(int32_t Index) const {
    const TVNAList& points = FMeasure.Points();
    const QRectF area = CurveArea();
    if (points.Count() < 1 || Index < 0 || Index >= points.Count()) return area.left();
    const double top = points.Get(points.Count() - 1)->FFrequency;
    return area.left() + (top > 0.0 ? points.Get(Index)->FFrequency / top : 0.0) * area.width();
}

void TDtfView::Press(int X, int Y) {
    const QRectF area = CurveArea();
    if (Y < area.top() || Y > area.bottom()) return;
    const double share = std::clamp((X - area.left()) / area.width(), 0.0, 1.0);
    if (FShow == TShow::Loss) {
        const TVNAList& points = FMeasure.Points();
        if (points.Count() < 1) return;
        int32_t nearest = 0;
        for (int32_t i = 1; i < points.Count(); ++i)
            if (std::fabs(ColumnOfPoint(i) - X) < std::fabs(ColumnOfPoint(nearest) - X)) nearest = i;
        FMarkerIndex = nearest;
    } else {
        FMarkerMetres = share * FPlanner.DistanceMetres();
    }
    ShowReadouts();
    Render();
}

void TDtfView::Render() {
    const QSize size = FSurface->size();
    const qreal ratio = FSurface->devicePixelRatio();
    FitBitmap(FPicture, DeviceSize(size, ratio), ratio);
    if (FPicture.isNull()) return;
    FPicture.fill(ToQRgb(kBackgroundColor));
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(PlotFont(8));
    const QRectF area = CurveArea();
    const TVNAList& points = FMeasure.Points();
    const bool loss = FShow == TShow::Loss;
    const std::vector<double>& losses = FPlanner.Losses();
    const std::vector<double>& impulse = FPlanner.Impulse();
    const std::vector<double>& steps = FPlanner.Step();
    const std::optional<orvi::TDistancePeak>& end = FPlanner.FarEnd();
    const bool transformed = FPlanner.Transformed();

    // The axes: x over distance (in the unit chosen) or frequency, y over the values drawn.
    const double xTop = loss ? (points.Count() > 0 ? points.Get(points.Count() - 1)->FFrequency : 0.0)
                             : FPlanner.DistanceMetres() / UnitMetres();
    std::vector<double>& listed = FListed;
    listed.clear();
    double yLow = 0.0;
    double yTop = 0.0;
    if (loss) {
        if (FCables.Cable() && end)
            for (int32_t i = 0; i < points.Count() && static_cast<size_t>(i) < losses.size(); ++i)
                listed.push_back(FCables.ListedLossDb(end->Metres, points.Get(i)->FFrequency).value_or(0.0));
        double most = 0.0;
        for (const double v : losses)
            most = std::max(most, v);
        for (const double v : listed)
            most = std::max(most, v);
        yTop = AxisTop(most, 1.0);
    } else if (FShow == TShow::Impulse) {
        double most = 0.0;
        for (const double h : impulse)
            most = std::max(most, std::fabs(h));
        yTop = AxisTop(transformed ? most : 0.0, 0.1);
    } else if (FShow == TShow::ReturnLoss) {
        // Drawn downward from 0 dB at the top, so that a fault rises as it does on |h|.
        double most = 0.0;
        for (const double h : impulse)
            most = std::max(most, orvi::DistanceReturnLossDb(h));
        yTop = std::min(AxisTop(transformed ? most : 0.0, 10.0), orvi::kDistanceReturnLossFloorDb);
    } else {
        double most = 0.0;
        for (const double s : steps)
            most = std::max(most, std::fabs(s));
        yTop = AxisTop(transformed ? most : 0.0, 0.1);
        yLow = -yTop;
    }
    const bool downward = FShow == TShow::ReturnLoss;
    const auto yOf = [&](double V) {
        const double share = (V - yLow) / (yTop - yLow);
        return downward ? area.top() + share * area.height() : area.bottom() - share * area.height();
    };
    const auto xOf = [&](double V) { return area.left() + (xTop > 0.0 ? V / xTop : 0.0) * area.width(); };

    const double yStep = GridStep(yTop - yLow);
    // The lines stand on whole steps, zero among them: the step picture's ends need not.
    for (auto i = static_cast<int>(std::ceil(yLow / yStep - 1e-9)); i * yStep <= yTop + 1e-9 * yStep; ++i) {
        const double v = i * yStep;
        p.setPen(Pen(kGridColor, 1.0));
        p.drawLine(QPointF(area.left(), yOf(v)), QPointF(area.right(), yOf(v)));
        p.setPen(ToQColor(kAxisColor));
        p.drawText(QRectF(0.0, yOf(v) - 8.0, kLeftMargin - 6.0, 16.0), Qt::AlignRight | Qt::AlignVCenter,
                   TickText(v, yStep));
    }
    if (xTop > 0.0) {
        const double xStep = GridStep(xTop);
        for (double v = 0.0; v <= xTop + 1e-9 * xStep; v += xStep) {
            p.setPen(Pen(kGridColor, 1.0));
            p.drawLine(QPointF(xOf(v), area.top()), QPointF(xOf(v), area.bottom()));
            p.setPen(ToQColor(kAxisColor));
            // Centred under its line, but kept whole inside the picture at the right end.
            const QString tick = TickText(v, xStep);
            const double half = 0.5 * p.fontMetrics().horizontalAdvance(tick);
            const double centre = std::min(xOf(v), size.width() - half - 1.0);
            p.drawText(QRectF(centre - 30.0, area.bottom() + 2.0, 60.0, 14.0),
                       Qt::AlignHCenter | Qt::AlignTop, tick);
        }
    }
    p.setPen(Pen(kAxisColor, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
    const QString xName =
        loss ? QStringLiteral("frequency, MHz")
             : (FUnit == TUnit::Feet ? QStringLiteral("distance, ft") : QStringLiteral("distance, m"));
    const QString yName = loss                         ? QStringLiteral("loss, dB")
                          : FShow == TShow::ReturnLoss ? QStringLiteral("return loss, dB")
                          : FShow == TShow::Impulse    ? QStringLiteral("|h|")
                                                       : QStringLiteral("step");
    p.drawText(QRectF(area.left(), area.bottom() + 16.0, area.width(), 16.0), Qt::AlignHCenter | Qt::AlignTop,
               xName);
    p.drawText(QRectF(area.left() + 4.0, area.top() + 2.0, 120.0, 14.0), Qt::AlignLeft | Qt::AlignTop, yName);

    p.save();
    p.setClipRect(area.adjusted(-1.0, -1.0, 1.0, 1.0));
    // The trace through each device pixel column's first, lowest, highest and last sample: far fewer
    // vertices than samples to stroke, drawn within a pixel of the line through all of them.
    std::vector<orvi::TVertex>& samples = FSamples;
    samples.clear();
    QPainterPath list;
    if (loss) {
        for (size_t i = 0; i < losses.size() && i < static_cast<size_t>(points.Count()); ++i)
            samples.push_back({xOf(points.Get(static_cast<int32_t>(i))->FFrequency), yOf(losses[i])});
        for (size_t i = 0; i < listed.size(); ++i) {
            const QPointF at(xOf(points.Get(static_cast<int32_t>(i))->FFrequency), yOf(listed[i]));
            i == 0 ? list.moveTo(at) : list.lineTo(at);
        }
    } else if (transformed) {
        const std::vector<double>& values = FShow == TShow::Step ? steps : impulse;
        for (size_t j = 0; j < values.size(); ++j) {
            const double v = FShow == TShow::Impulse      ? std::fabs(values[j])
                             : FShow == TShow::ReturnLoss ? orvi::DistanceReturnLossDb(values[j])
                                                          : values[j];
            samples.push_back({xOf(FPlanner.Distance(static_cast<int32_t>(j)) / UnitMetres()), yOf(v)});
        }
    }
    orvi::ColumnEnvelope(samples, 1.0 / ratio, FEnvelope);
    FTrace.clear();
    for (const orvi::TVertex& v : FEnvelope)
        FTrace << QPointF(v.X, v.Y);
    p.setPen(Pen(kListColor, 1.5, Qt::DashLine));
    p.drawPath(list);
    p.setPen(Pen(kTraceColor, 1.5));
    p.drawPolyline(FTrace);

    // The marker's line.
    double column = -1.0;
    if (loss && FMarkerIndex >= 0 && FMarkerIndex < points.Count())
        column = ColumnOfPoint(FMarkerIndex);
    else if (!loss && FMarkerMetres >= 0.0)
        column = ColumnOfMetres(FMarkerMetres);
    if (column >= 0.0) {
        p.setPen(Pen(kMarkerColor, 1.0));
        p.drawLine(QPointF(column, area.top()), QPointF(column, area.bottom()));
    }
    // The plot's markers on the loss picture, dashed and labelled as there.
    if (loss)
        for (const auto& [index, name] :
             {std::pair{FMarkers.Marker1, "m1"}, std::pair{FMarkers.Marker2, "m2"}}) {
            if (index < 0 || index >= points.Count()) continue;
            const double x = ColumnOfPoint(index);
            p.setPen(Pen(kMarkerColor, 1.0, Qt::DashLine));
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            p.drawText(QPointF(x + 3.0, area.top() + 24.0), QString::fromLatin1(name));
        }
    p.restore();
    p.end();
    FSurface->update();
}
