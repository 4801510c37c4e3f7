// SPDX-License-Identifier: GPL-3.0-or-later
#include "smithview.h"

#include "core/conversion.h"
#include "panelplus.h"
#include "plaintext.h"
#include "session/measurement.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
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

// Pixels outside the unit circle at most that a point above full reflection is drawn, so that it stays
// on the chart however far out it reads.
constexpr double kAboveFullPixels = 7.0;

orvi::TPointKind KindOf(const TSignReading& R) {
    return orvi::PointKind(R.FrequencyMHz, R.Magnitude);
}

// Where a point is drawn: at its told sign, or at both mirror points when its sign is unknown; a
// point above full reflection just outside the circle at its angle, one at 0 Hz nowhere.
std::vector<QPointF> PlacesOf(const TSignReading& R, const TToldSign& Told, const TSmithFrame& Frame) {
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

bool IsLoad(const TSignReading& R) {
    return KindOf(R) == orvi::TPointKind::Load;
}

// A trace: sure (or from the file) solid, probable dashed, where both ends of a step are told the same sign;
// every other step as both of its mirror images, thin, in the unknown colour. The sweep's first point gets a
// dot, so that a load that stays in one place shows and the direction of the sweep can be read. A
// point that measured no load is no part of the trace: one above full reflection is a grey cross
// outside the circle, one at 0 Hz is not drawn.
void DrawTrace(QPainter& P, std::span<const TSignReading> Readings, std::span<const TToldSign> Signs,
               const TSmithFrame& Frame, TGraphicsColor Known, TGraphicsColor Unknown) {
    if (Readings.empty() || Readings.size() != Signs.size()) return;
    QPainterPath sure;
    QPainterPath probable;
    QPainterPath unknown;
    const auto add = [](QPainterPath& Path, QPointF A, QPointF B) {
        if (Path.elementCount() == 0 || Path.currentPosition() != A) Path.moveTo(A);
        Path.lineTo(B);
    };
    QPainterPath crosses;
    for (const TSignReading& r : Readings) {
        if (KindOf(r) != orvi::TPointKind::AboveFullReflection) continue;
        for (const QPointF& place : PlacesOf(r, TToldSign{}, Frame)) {
            crosses.moveTo(place + QPointF(-3.0, -3.0));
            crosses.lineTo(place + QPointF(3.0, 3.0));
            crosses.moveTo(place + QPointF(-3.0, 3.0));
            crosses.lineTo(place + QPointF(3.0, -3.0));
        }
    }
    for (size_t k = 1; k < Readings.size(); ++k) {
        if (!IsLoad(Readings[k - 1]) || !IsLoad(Readings[k])) continue;
        const TToldSign& a = Signs[k - 1];
        const TToldSign& b = Signs[k];
        if (a.Grade != TSignGrade::Unknown && b.Grade != TSignGrade::Unknown && a.Sign == b.Sign) {
            const QPointF from = PlacesOf(Readings[k - 1], a, Frame).front();
            const QPointF to = PlacesOf(Readings[k], b, Frame).front();
            add(orvi::FirmGrade(a.Grade) && orvi::FirmGrade(b.Grade) ? sure : probable, from, to);
            continue;
        }
        const TToldSign none;
        const std::vector<QPointF> from = PlacesOf(Readings[k - 1], none, Frame);
        const std::vector<QPointF> to = PlacesOf(Readings[k], none, Frame);
        add(unknown, from[0], to[0]);
        add(unknown, from[1], to[1]);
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

    if (!IsLoad(Readings[0])) return;
    const bool known = Signs[0].Grade != TSignGrade::Unknown;
    P.setPen(Qt::NoPen);
    P.setBrush(ToQColor(known ? Known : Unknown));
    for (const QPointF& place : PlacesOf(Readings[0], Signs[0], Frame))
        P.drawEllipse(place, 2.5, 2.5);
    P.setBrush(Qt::NoBrush);
}

} // namespace

TSmithView::TSmithView(TSession& Session, QWidget* Parent)
    : TSessionView(Session, Parent), FChart(new TPanelPlus(this)), lblSmithMarker1(NewPlainLabel(this)),
      lblSmithMarker2(NewPlainLabel(this)), lblSmithLowSWR(NewPlainLabel(this)),
      lblSmithPoint(NewPlainLabel(kLegend, this)) {
    setObjectName("SmithView");
    setWindowTitle(QStringLiteral("Smith chart"));
    FChart->setObjectName("SmithChart");
    FChart->setMinimumSize(240, 240);
    FChart->setMouseTracking(true);
    FChart->SetPicture(&FPicture);
    FChart->OnResize = [this] { Render(); };
    FChart->OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) { Hover(X, Y); };
    lblSmithMarker1->setObjectName("lblSmithMarker1");
    lblSmithMarker2->setObjectName("lblSmithMarker2");
    lblSmithLowSWR->setObjectName("lblSmithLowSWR");
    lblSmithPoint->setObjectName("lblSmithPoint");
    lblSmithPoint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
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
}

void TSmithView::ShowMarkerRows() {
    const TVNAList& points = Session().Measurement().Points();
    const std::vector<orvi::TToldSign>& signs = Signs();
    const auto row = [&](QLabel* Label, const QString& Name, int32_t Index) {
        const bool shown = Session().Measurement().DataAvailable() && Index >= 0 && Index < points.Count() &&
                           static_cast<size_t>(Index) < signs.size();
        Label->setText(Name + QStringLiteral(":   ") +
                       (shown ? QString::fromStdString(
                                    orvi::PointText(*points.Get(Index), signs[static_cast<size_t>(Index)]))
                              : QStringLiteral("\u2013")));
    };
    row(lblSmithMarker1, QStringLiteral("Marker 1"), FMarkers.Marker1);
    row(lblSmithMarker2, QStringLiteral("Marker 2"), FMarkers.Marker2);
    row(lblSmithLowSWR, QStringLiteral("Lowest SWR"), FMarkers.LowSWR);
}

void TSmithView::showEvent(QShowEvent* Event) {
    TSessionView::showEvent(Event);
    Render();
}

void TSmithView::Render() {
    const QSize size = FChart->size();
    const qreal ratio = FChart->devicePixelRatio();
    FitBitmap(FPicture, DeviceSize(size, ratio), ratio);
    FFrame = orvi::SmithFrameFor(size.width(), size.height(), kMargin);
    if (FPicture.isNull()) return;
    FPicture.fill(ToQRgb(kBackgroundColor));
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGrid(p, FFrame);
    // The memories under the reference, as on the plot; each with its file's signs or told from its
    // own turning.
    for (int s = orvi::kMaxMemories - 1; s >= 1; --s) {
        const auto& m = Session().Memories().At(s);
        if (!m || !m->Shown) continue;
        const std::vector<orvi::TSignReading> readings =
            orvi::SignReadings(std::span<const TVNAEntry>(m->Points));
        const std::vector<orvi::TToldSign> signs =
            m->Signs.size() == readings.size() && !readings.empty() ? m->Signs : orvi::TellSigns(readings);
        DrawTrace(p, readings, signs, FFrame, m->Rgb, kReferenceUnknownColor);
    }
    if (ReferenceShown(Session()))
        DrawTrace(p, Session().ReferenceReadings(), Session().ReferenceSigns(), FFrame, kReferenceColor,
                  kReferenceUnknownColor);
    const std::vector<orvi::TSignReading>& readings = Session().SignReadings();
    const std::vector<orvi::TToldSign>& signs = Signs();
    if (Session().Measurement().DataAvailable()) {
        DrawTrace(p, readings, signs, FFrame, kTraceColor, kUnknownColor);
        // Marker 2 over marker 1, the lowest SWR over both, as on the plot.
        const auto marker = [&](int32_t Index, const QString& Label, TGraphicsColor Color) {
            if (Index < 0 || static_cast<size_t>(Index) >= readings.size()) return;
            const auto k = static_cast<size_t>(Index);
            p.setPen(Pen(Color, 2.0));
            for (const QPointF& place : PlacesOf(readings[k], signs[k], FFrame)) {
                p.drawEllipse(place, 5.0, 5.0);
                if (!Label.isEmpty()) p.drawText(place + QPointF(7.0, -7.0), Label);
            }
        };
        p.setFont(PlotFont(9));
        marker(FMarkers.Marker1, QStringLiteral("m1"), kMarkerColor);
        marker(FMarkers.Marker2, QStringLiteral("m2"), kMarkerColor);
        marker(FMarkers.LowSWR, QString(), kLowSWRColor);
    }
    p.end();
    FChart->update();
}

void TSmithView::Hover(int X, int Y) {
    FPointText.clear();
    const TVNAList& points = Session().Measurement().Points();
    const std::vector<orvi::TSignReading>& readings = Session().SignReadings();
    const std::vector<orvi::TToldSign>& signs = Signs();
    if (Session().Measurement().DataAvailable() && signs.size() == readings.size()) {
        double best = kHoverPixels;
        int32_t nearest = -1;
        for (size_t k = 0; k < readings.size(); ++k)
            for (const QPointF& place : PlacesOf(readings[k], signs[k], FFrame)) {
                const double d = std::hypot(place.x() - X, place.y() - Y);
                if (d <= best) {
                    best = d;
                    nearest = static_cast<int32_t>(k);
                }
            }
        if (nearest >= 0 && nearest < points.Count())
            FPointText = QString::fromStdString(
                orvi::PointText(*points.Get(nearest), signs[static_cast<size_t>(nearest)]));
    }
    lblSmithPoint->setText(FPointText.isEmpty() ? kLegend : FPointText);
    if (FPointText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(FChart->mapToGlobal(QPoint(X, Y)), PlainToolTip(FPointText), FChart);
}
