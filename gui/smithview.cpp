// SPDX-License-Identifier: GPL-3.0-or-later
#include "smithview.h"

#include "core/conversion.h"
#include "matchoverlay.h"
#include "panelplus.h"
#include "plaintext.h"
#include "session/measurement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <span>

namespace {

using orvi::TGamma;
using orvi::TSignGrade;
using orvi::TSignReading;
using orvi::TSmithFrame;
using orvi::TToldSign;

const QString kLegend = QStringLiteral("Solid: sign of X sure · dashed: probable · grey pairs: sign unknown, "
                                       "both mirror points shown");
const QString kFeedLegend =
    QStringLiteral("The antenna at the far end of the feed line. Solid: sign at the port "
                   "sure · dashed: probable · grey pairs: sign at the port unknown, both "
                   "antennas it allows shown");

QPointF At(TGamma Gamma, const TSmithFrame& Frame) {
    const orvi::TChartPoint p = orvi::ChartPoint(Gamma, Frame);
    return {p.X, p.Y};
}

QPen Pen(TGraphicsColor Color, qreal Width, Qt::PenStyle Style = Qt::SolidLine) {
    return QPen(ToQColor(Color), Width, Style, Qt::RoundCap, Qt::RoundJoin);
}

void DrawCircle(QPainter& P, const orvi::TChartCircle& Circle, const TSmithFrame& Frame) {
    const double r = Circle.Radius * Frame.Radius;
    P.drawEllipse(At(Circle.Centre, Frame), r, r);
}

// Text centred on a place.
void TextAt(QPainter& P, QPointF Place, const QString& Text) {
    const QRectF box(Place.x() - 40.0, Place.y() - 10.0, 80.0, 20.0);
    P.drawText(box, Qt::AlignCenter, Text);
}

QString OhmsText(double Ohms) {
    return QString::number(Ohms, 'g', 4);
}

// The lines of constant resistance and reactance inside the unit circle, the unit circle and the
// real axis, the SWR circles dashed, and their labels.
void DrawGrid(QPainter& P, const TSmithFrame& Frame) {
    const QPointF centre = At(0.0, Frame);
    QPainterPath inside;
    inside.addEllipse(centre, Frame.Radius, Frame.Radius);
    P.setBrush(Qt::NoBrush);
    P.save();
    P.setClipPath(inside);
    P.setPen(Pen(TSmithView::kGridColor, 1.0));
    for (double r : orvi::kChartResistances)
        if (r > 0.0) DrawCircle(P, orvi::ResistanceCircle(r), Frame);
    for (double x : orvi::kChartReactances) {
        DrawCircle(P, orvi::ReactanceCircle(x), Frame);
        DrawCircle(P, orvi::ReactanceCircle(-x), Frame);
    }
    P.restore();

    P.setPen(Pen(TSmithView::kOutlineColor, 1.0));
    P.drawEllipse(centre, Frame.Radius, Frame.Radius);
    P.drawLine(At(-1.0, Frame), At(1.0, Frame));

    P.setFont(PlotFont(7));
    // Resistances along the axis, at the left end of their circles.
    for (double r : orvi::kChartResistances) {
        const TGamma left = (r - orvi::kReferenceOhms) / (r + orvi::kReferenceOhms);
        TextAt(P, At(left, Frame) + QPointF(8.0, -7.0), OhmsText(r));
    }
    // Reactances outside the unit circle, where their arcs meet it.
    for (double x : orvi::kChartReactances)
        for (double signedX : {x, -x}) {
            const TGamma edge =
                (TGamma(0.0, signedX) - orvi::kReferenceOhms) / (TGamma(0.0, signedX) + orvi::kReferenceOhms);
            const TGamma out = edge * (1.0 + 14.0 / std::max(1.0, Frame.Radius));
            TextAt(P, At(out, Frame),
                   (signedX > 0 ? QStringLiteral("+j") : QStringLiteral("\u2212j")) +
                       OhmsText(std::fabs(signedX)));
        }

    // Dashed from the right end of each circle, where it crosses the real axis.
    P.setPen(Pen(TSmithView::kSwrColor, 1.0, Qt::DashLine));
    for (double swr : orvi::kChartSwrs)
        DrawCircle(P, orvi::SwrCircle(swr), Frame);
    P.setPen(ToQColor(TSmithView::kSwrColor));
    for (double swr : orvi::kChartSwrs) {
        const double radius = orvi::SwrCircle(swr).Radius;
        TextAt(P, At(std::polar(radius, std::numbers::pi / 4.0), Frame) + QPointF(9.0, -6.0),
               QStringLiteral("SWR ") + QString::number(swr));
    }
}

// Inside the unit circle only.
void ClipToChart(QPainter& P, const TSmithFrame& Frame) {
    QPainterPath inside;
    inside.addEllipse(At(0.0, Frame), Frame.Radius, Frame.Radius);
    P.setClipPath(inside);
}

// The arcs of constant Q on both sides of the axis, each labelled where it is highest (or lowest).
void DrawQArcs(QPainter& P, const TSmithFrame& Frame) {
    P.save();
    ClipToChart(P, Frame);
    P.setBrush(Qt::NoBrush);
    P.setPen(Pen(TSmithView::kQColor, 1.0));
    for (double q : orvi::kChartQs)
        for (orvi::TSign sign : {orvi::TSign::Positive, orvi::TSign::Negative})
            DrawCircle(P, orvi::QCircle(q, sign), Frame);
    P.setPen(ToQColor(TSmithView::kQColor));
    P.setFont(PlotFont(7));
    for (double q : orvi::kChartQs) {
        const orvi::TChartCircle c = orvi::QCircle(q, orvi::TSign::Positive);
        const double top = c.Centre.imag() + c.Radius;
        for (double side : {1.0, -1.0})
            TextAt(P, At(TGamma(0.0, side * top), Frame) + QPointF(0.0, -side * 7.0),
                   QStringLiteral("Q ") + QString::number(q));
    }
    P.restore();
}

// Circles of constant conductance and susceptance, dotted.
void DrawAdmittanceGrid(QPainter& P, const TSmithFrame& Frame) {
    P.save();
    ClipToChart(P, Frame);
    P.setBrush(Qt::NoBrush);
    P.setPen(Pen(TSmithView::kAdmittanceColor, 1.0, Qt::DotLine));
    for (double s : orvi::kChartSiemens) {
        DrawCircle(P, orvi::ConductanceCircle(s), Frame);
        DrawCircle(P, orvi::SusceptanceCircle(s), Frame);
        DrawCircle(P, orvi::SusceptanceCircle(-s), Frame);
    }
    P.restore();
}

// The sweep as the line sees it through the matching network: solid where each point's sign is told,
// dashed where the network's assumed sign stands in; points that are no load leave a gap.
void DrawMatchedTrace(QPainter& P, const std::vector<orvi::TMatchedPoint>& Points, const TSmithFrame& Frame) {
    const auto gamma = [](orvi::TImpedance Z) {
        return (Z - orvi::kReferenceOhms) / (Z + orvi::kReferenceOhms);
    };
    QPainterPath told;
    QPainterPath assumed;
    for (size_t k = 1; k < Points.size(); ++k) {
        if (!Points[k - 1].Load || !Points[k].Load) continue;
        QPainterPath& path = Points[k - 1].Assumed || Points[k].Assumed ? assumed : told;
        const QPointF from = At(gamma(Points[k - 1].Input), Frame);
        if (path.elementCount() == 0 || path.currentPosition() != from) path.moveTo(from);
        path.lineTo(At(gamma(Points[k].Input), Frame));
    }
    P.setBrush(Qt::NoBrush);
    P.setPen(Pen(TSmithView::kMatchColor, 1.5));
    P.drawPath(told);
    P.setPen(Pen(TSmithView::kMatchColor, 1.5, Qt::DashLine));
    P.drawPath(assumed);
}

// The matching network's path from the load to what the line sees, a dot on each end and where the
// first part ends.
void DrawPath(QPainter& P, const std::vector<orvi::TImpedance>& Path, const TSmithFrame& Frame) {
    if (Path.size() < 3) return;
    const auto gamma = [](orvi::TImpedance Z) {
        return (Z - orvi::kReferenceOhms) / (Z + orvi::kReferenceOhms);
    };
    QPainterPath line;
    line.moveTo(At(gamma(Path.front()), Frame));
    for (size_t k = 1; k < Path.size(); ++k)
        line.lineTo(At(gamma(Path[k]), Frame));
    P.setBrush(Qt::NoBrush);
    P.setPen(Pen(TSmithView::kMatchColor, 2.0));
    P.drawPath(line);
    P.setPen(Qt::NoPen);
    P.setBrush(ToQColor(TSmithView::kMatchColor));
    for (size_t k : {size_t{0}, (Path.size() - 1) / 2, Path.size() - 1})
        P.drawEllipse(At(gamma(Path[k]), Frame), 3.5, 3.5);
    P.setBrush(Qt::NoBrush);
}

// Pixels outside the unit circle at most that a point above full reflection is drawn, so that it stays
// on the chart however far out it reads.
constexpr double kAboveFullPixels = 7.0;

orvi::TPointKind KindOf(const TSignReading& R) {
    return orvi::PointKind(R.FrequencyMHz, R.Magnitude);
}

// A point's places, two at most: kept in place, so that a trace of thousands of points allocates
// nothing for them.
class TPlaces {
public:
    TPlaces() = default;
    TPlaces(std::initializer_list<QPointF> Places) {
        for (const QPointF& place : Places)
            push_back(place);
    }
    void push_back(QPointF Place) {
        Q_ASSERT(FCount < FAt.size());
        FAt[FCount++] = Place;
    }
    const QPointF* begin() const { return FAt.data(); }
    const QPointF* end() const { return FAt.data() + FCount; }
    size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    const QPointF& front() const { return FAt[0]; }
    const QPointF& operator[](size_t I) const { return FAt[I]; }

private:
    std::array<QPointF, 2> FAt{};
    size_t FCount = 0;
};

// Where a point is drawn: at its told sign, or at both mirror points when its sign is unknown; a
// point above full reflection just outside the circle at its angle, one at 0 Hz nowhere.
TPlaces PlacesOf(const TSignReading& R, const TToldSign& Told, const TSmithFrame& Frame) {
    const orvi::TPointKind kind = KindOf(R);
    if (kind == orvi::TPointKind::NoSignal) return {};
    const double magnitude = kind == orvi::TPointKind::AboveFullReflection
                                 ? std::min(R.Magnitude, 1.0 + kAboveFullPixels / std::max(1.0, Frame.Radius))
                                 : R.Magnitude;
    if (Told.Grade != TSignGrade::Unknown)
        return {At(orvi::SignedGamma(magnitude, R.AngleDeg, Told.Sign), Frame)};
    const TGamma upper = orvi::SignedGamma(magnitude, R.AngleDeg, orvi::TSign::Positive);
    return {At(upper, Frame), At(std::conj(upper), Frame)};
}

// Where each point of a trace is drawn, and what is told of it.
struct TTracePoint {
    orvi::TPointKind Kind = orvi::TPointKind::NoSignal;
    TToldSign Told; // of the sign at the port
    TPlaces Places; // one where the sign is told; two where it is not; none at 0 Hz
    TPlaces Cross;  // a point above full reflection: where its crosses go
};

// The sweep at the port: at its told sign, or at both mirror points. Into Trace, refilled (its
// capacity reused).
void PortTrace(std::span<const TSignReading> Readings, std::span<const TToldSign> Signs,
               const TSmithFrame& Frame, std::vector<TTracePoint>& Trace) {
    Trace.clear();
    if (Readings.size() != Signs.size()) return;
    for (size_t k = 0; k < Readings.size(); ++k) {
        TTracePoint t{KindOf(Readings[k]), Signs[k], PlacesOf(Readings[k], Signs[k], Frame), {}};
        if (t.Kind == orvi::TPointKind::AboveFullReflection)
            t.Cross = PlacesOf(Readings[k], TToldSign{}, Frame);
        Trace.push_back(t);
    }
}

// The antenna at the far end of the feed line: one where the sign at the port is told, else both it
// allows (not mirror images). A point that measured no load is drawn as at the port.
void FeedTrace(std::span<const TSignReading> Readings, std::span<const orvi::TFeedPoint> Points,
               const TSmithFrame& Frame, std::vector<TTracePoint>& Trace) {
    Trace.clear();
    if (Readings.size() != Points.size()) return;
    for (size_t k = 0; k < Readings.size(); ++k) {
        const orvi::TFeedPoint& f = Points[k];
        TTracePoint t;
        t.Kind = KindOf(Readings[k]);
        if (f.Count == 0) {
            if (t.Kind == orvi::TPointKind::AboveFullReflection)
                t.Cross = PlacesOf(Readings[k], TToldSign{}, Frame);
        } else {
            if (f.Count == 1) t.Told = {f.Candidates[0].PortSign, f.Grade, 0.0};
            for (const orvi::TFeedCandidate& c : f.Antennas())
                t.Places.push_back(At(c.Gamma, Frame));
        }
        Trace.push_back(t);
    }
}

// Where the points of the sweep on screen are drawn: at the port, or the antennas with a feed line.
// On the GUI thread only: the one list is refilled each time, so that a sweep allocates nothing here.
const std::vector<TTracePoint>& TraceOf(const TSession& Session, const TSmithFrame& Frame) {
    static std::vector<TTracePoint> trace;
    const std::vector<TSignReading>& readings = Session.SignReadings();
    if (Session.FeedLine())
        FeedTrace(readings, Session.FeedPoints(), Frame, trace);
    else
        PortTrace(readings, Session.Signs().Signs, Frame, trace);
    return trace;
}

// The reference's places, as TraceOf's.
const std::vector<TTracePoint>& ReferenceTraceOf(const TSession& Session, const TSmithFrame& Frame) {
    static std::vector<TTracePoint> trace;
    PortTrace(Session.ReferenceReadings(), Session.ReferenceSigns(), Frame, trace);
    return trace;
}

bool IsLoad(const TTracePoint& T) {
    return T.Kind == orvi::TPointKind::Load && !T.Places.empty();
}

// A trace: sure (or from the file) solid, probable dashed, where both ends of a step are told the same
// sign; every other step as both of its places, thin, in the unknown colour. The sweep's first point gets a
// dot, so that a load that stays in one place shows and the direction of the sweep can be read. A
// point that measured no load is no part of the trace: one above full reflection is a grey cross
// outside the circle, one at 0 Hz is not drawn.
void DrawTrace(QPainter& P, std::span<const TTracePoint> Trace, TGraphicsColor Known,
               TGraphicsColor Unknown) {
    if (Trace.empty()) return;
    QPainterPath sure;
    QPainterPath probable;
    QPainterPath unknown;
    const auto add = [](QPainterPath& Path, QPointF A, QPointF B) {
        if (Path.elementCount() == 0 || Path.currentPosition() != A) Path.moveTo(A);
        Path.lineTo(B);
    };
    QPainterPath crosses;
    for (const TTracePoint& t : Trace)
        for (const QPointF& place : t.Cross) {
            crosses.moveTo(place + QPointF(-3.0, -3.0));
            crosses.lineTo(place + QPointF(3.0, 3.0));
            crosses.moveTo(place + QPointF(-3.0, 3.0));
            crosses.lineTo(place + QPointF(3.0, -3.0));
        }
    for (size_t k = 1; k < Trace.size(); ++k) {
        const TTracePoint& a = Trace[k - 1];
        const TTracePoint& b = Trace[k];
        if (!IsLoad(a) || !IsLoad(b)) continue;
        if (a.Told.Grade != TSignGrade::Unknown && b.Told.Grade != TSignGrade::Unknown &&
            a.Told.Sign == b.Told.Sign) {
            add(orvi::FirmGrade(a.Told.Grade) && orvi::FirmGrade(b.Told.Grade) ? sure : probable,
                a.Places.front(), b.Places.front());
            continue;
        }
        // Each end's places in the same order (sign +, then -); an end with one place joins both.
        for (size_t i = 0; i < std::max(a.Places.size(), b.Places.size()); ++i)
            add(unknown, a.Places[std::min(i, a.Places.size() - 1)],
                b.Places[std::min(i, b.Places.size() - 1)]);
    }
    P.setBrush(Qt::NoBrush);
    P.setPen(Pen(Unknown, 1.0));
    P.drawPath(unknown);
    P.setPen(Pen(Known, 2.0));
    P.drawPath(sure);
    P.setPen(Pen(Known, 2.0, Qt::DashLine));
    P.drawPath(probable);
    P.setPen(Pen(TSmithView::kAboveFullColor, 1.5));
    P.drawPath(crosses);

    if (!IsLoad(Trace[0])) return;
    const bool known = Trace[0].Told.Grade != TSignGrade::Unknown;
    P.setPen(Qt::NoPen);
    P.setBrush(ToQColor(known ? Known : Unknown));
    for (const QPointF& place : Trace[0].Places)
        P.drawEllipse(place, 2.5, 2.5);
    P.setBrush(Qt::NoBrush);
}

} // namespace

TSmithView::TSmithView(TSession& Session, const TMatchOverlay& Overlay, QWidget* Parent)
    : TSessionView(Session, Parent), FOverlay(Overlay), FChart(new TPanelPlus(this)),
      cbSmithQ(new QCheckBox(QStringLiteral("Q arcs"), this)),
      cbSmithAdmittance(new QCheckBox(QStringLiteral("Admittance grid"), this)),
      btnSmithWhole(new QPushButton(QStringLiteral("Whole chart"), this)),
      lblSmithMarker1(NewPlainLabel(this)), lblSmithMarker2(NewPlainLabel(this)),
      lblSmithLowSWR(NewPlainLabel(this)), lblSmithPoint(NewPlainLabel(kLegend, this)) {
    setObjectName("SmithView");
    setWindowTitle(QStringLiteral("Smith chart"));
    FChart->setObjectName("SmithChart");
    FChart->setMinimumSize(240, 240);
    FChart->setMouseTracking(true);
    FChart->SetPicture(&FPicture);
    FChart->OnResize = [this] { Render(); };
    FChart->OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) { Hover(X, Y); };
    FChart->OnMouseWheel = [this](double Notches, int X, int Y) {
        Wheel(Notches, X, Y);
        return true;
    };
    cbSmithQ->setObjectName("cbSmithQ");
    cbSmithAdmittance->setObjectName("cbSmithAdmittance");
    btnSmithWhole->setObjectName("btnSmithWhole");
    btnSmithWhole->setEnabled(false);
    for (QCheckBox* box : {cbSmithQ, cbSmithAdmittance})
        connect(box, &QCheckBox::toggled, this, [this] { Render(); });
    connect(btnSmithWhole, &QPushButton::clicked, this, [this] {
        FZoom = {};
        Render();
    });
    connect(&FOverlay, &TMatchOverlay::Changed, this, [this] {
        if (isVisible()) Render();
    });
    lblSmithMarker1->setObjectName("lblSmithMarker1");
    lblSmithMarker2->setObjectName("lblSmithMarker2");
    lblSmithLowSWR->setObjectName("lblSmithLowSWR");
    lblSmithPoint->setObjectName("lblSmithPoint");
    lblSmithPoint->setWordWrap(true);
    auto* layout = new QVBoxLayout(Body());
    auto* aids = new QHBoxLayout;
    aids->addWidget(cbSmithQ);
    aids->addWidget(cbSmithAdmittance);
    aids->addStretch(1);
    aids->addWidget(btnSmithWhole);
    layout->addLayout(aids);
    layout->addWidget(FChart, 1);
    for (QLabel* row : {lblSmithMarker1, lblSmithMarker2, lblSmithLowSWR, lblSmithPoint})
        layout->addWidget(row);
    resize(520, 580);

    FMarkers = MarkerLinesOf(Session);
    ShowMarkerRows();
}

void TSmithView::SessionChanged(TSession::TChanges What) {
    const TMarkerLines markers = MarkerLinesOf(Session());
    // A marker moved, or the points or their signs under them changed.
    if (markers == FMarkers &&
        !(What & (TSession::chPoints | TSession::chSigns | TSession::chReference | TSession::chMemories)))
        return;
    FMarkers = markers;
    ShowMarkerRows();
    Render();
    // The line under a resting mouse tells of the sweep now shown, never of one gone.
    if (FHoverAt) ShowPointAt(FHoverAt->x(), FHoverAt->y(), false);
}

void TSmithView::ShowMarkerRows() {
    const TVNAList& points = Session().Measurement().Points();
    const std::vector<orvi::TToldSign>& signs = Signs();
    const auto row = [&](QLabel* Label, const QString& Name, int32_t Index) {
        const bool shown = Session().Measurement().DataAvailable() && Index >= 0 && Index < points.Count() &&
                           static_cast<size_t>(Index) < signs.size();
        Label->setText(Name + QStringLiteral(":   ") +
                       (shown ? QString::fromStdString(TextOf(Index)) : QStringLiteral("\u2013")));
    };
    row(lblSmithMarker1, QStringLiteral("Marker 1"), FMarkers.Marker1);
    row(lblSmithMarker2, QStringLiteral("Marker 2"), FMarkers.Marker2);
    row(lblSmithLowSWR, QStringLiteral("Lowest SWR"), FMarkers.LowSWR);
    // The legend follows what is drawn: the port, or the antenna.
    if (FPointText.isEmpty()) lblSmithPoint->setText(Legend());
}

std::string TSmithView::TextOf(int32_t Index) const {
    const auto k = static_cast<size_t>(Index);
    const std::vector<orvi::TFeedPoint>& feed = Session().FeedPoints();
    if (Session().FeedLine()) return k < feed.size() ? orvi::FeedPointText(feed[k]) : std::string();
    return orvi::PointText(*Session().Measurement().Points().Get(Index), Signs()[k]);
}

void TSmithView::showEvent(QShowEvent* Event) {
    TSessionView::showEvent(Event);
    Render();
}

void TSmithView::Render() {
    const QSize size = FChart->size();
    const qreal ratio = FChart->devicePixelRatio();
    FitBitmap(FPicture, DeviceSize(size, ratio), ratio);
    FWhole = orvi::SmithFrameFor(size.width(), size.height(), kMargin);
    FFrame = orvi::ZoomedFrame(FWhole, FZoom);
    btnSmithWhole->setEnabled(FZoom.Factor > 1.0);
    if (FPicture.isNull()) return;
    if (const TGridKey key{size, ratio, FZoom, cbSmithAdmittance->isChecked(), cbSmithQ->isChecked()};
        FGridFor != key) {
        FitBitmap(FGrid, FPicture.size(), ratio);
        FGrid.fill(ToQRgb(kBackgroundColor));
        QPainter g(&FGrid);
        g.setRenderHint(QPainter::Antialiasing);
        DrawGrid(g, FFrame);
        if (key.Admittance) DrawAdmittanceGrid(g, FFrame);
        if (key.QArcs) DrawQArcs(g, FFrame);
        FGridFor = key;
    }
    // Same size and format: the grid's pixels copied, nothing allocated.
    std::memcpy(FPicture.bits(), FGrid.constBits(), static_cast<size_t>(FGrid.sizeInBytes()));
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::Antialiasing);
    // The memories under the reference, as on the plot; each with its file's signs or told from its
    // own turning as the reference's are.
    for (int s = orvi::kMaxMemories - 1; s >= 1; --s) {
        const auto& m = Session().Memories().At(s);
        if (!m || !m->Shown) continue;
        // One list refilled for each, as TraceOf's.
        static std::vector<TTracePoint> trace;
        PortTrace(m->Readings, m->Told, FFrame, trace);
        DrawTrace(p, trace, m->Rgb, kReferenceUnknownColor);
    }
    if (ReferenceShown(Session()))
        DrawTrace(p, ReferenceTraceOf(Session(), FFrame), kReferenceColor, kReferenceUnknownColor);
    if (Session().Measurement().DataAvailable()) {
        const std::vector<TTracePoint>& trace = TraceOf(Session(), FFrame);
        DrawTrace(p, trace, kTraceColor, kUnknownColor);
        // Marker 2 over marker 1, the lowest SWR over both, as on the plot.
        const auto marker = [&](int32_t Index, const QString& Label, TGraphicsColor Color) {
            if (Index < 0 || static_cast<size_t>(Index) >= trace.size()) return;
            const auto k = static_cast<size_t>(Index);
            p.setPen(Pen(Color, 2.0));
            for (const QPointF& place : trace[k].Places) {
                p.drawEllipse(place, 5.0, 5.0);
                if (!Label.isEmpty()) p.drawText(place + QPointF(7.0, -7.0), Label);
            }
        };
        p.setFont(PlotFont(9));
        marker(FMarkers.Marker1, QStringLiteral("m1"), kMarkerColor);
        marker(FMarkers.Marker2, QStringLiteral("m2"), kMarkerColor);
        marker(FMarkers.LowSWR, QString(), kLowSWRColor);
        DrawMatchedTrace(p, FOverlay.MatchedSweep(Session()), FFrame);
        DrawPath(p, FOverlay.Path(Session()), FFrame);
    }
    p.end();
    FChart->update();
}

void TSmithView::Hover(int X, int Y) {
    FHoverAt = QPoint(X, Y);
    ShowPointAt(X, Y, true);
}

void TSmithView::ShowPointAt(int X, int Y, bool Moved) {
    const QString before = FPointText;
    FPointText.clear();
    if (Session().Measurement().DataAvailable()) {
        const std::vector<TTracePoint>& trace = TraceOf(Session(), FFrame);
        double best = kHoverPixels;
        int32_t nearest = -1;
        for (size_t k = 0; k < trace.size(); ++k)
            for (const QPointF& place : trace[k].Places) {
                const double d = std::hypot(place.x() - X, place.y() - Y);
                if (d <= best) {
                    best = d;
                    nearest = static_cast<int32_t>(k);
                }
            }
        if (nearest >= 0 && nearest < Session().Measurement().Points().Count())
            FPointText = QString::fromStdString(TextOf(nearest));
    }
    lblSmithPoint->setText(FPointText.isEmpty() ? Legend() : FPointText);
    if (FPointText.isEmpty())
        QToolTip::hideText();
    else if (Moved || (FPointText != before && QToolTip::isVisible()))
        QToolTip::showText(FChart->mapToGlobal(QPoint(X, Y)), PlainToolTip(FPointText), FChart);
}

QString TSmithView::Legend() const {
    return Session().FeedLine() ? kFeedLegend : kLegend;
}

void TSmithView::Wheel(double Notches, int X, int Y) {
    const orvi::TSmithZoom zoom = orvi::ZoomAbout(FWhole, FZoom, X, Y, std::pow(kZoomPerNotch, Notches));
    if (zoom == FZoom) return;
    FZoom = zoom;
    Render();
}
