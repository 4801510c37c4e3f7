// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotrenderer.h"

#include "core/frequencyaxis.h"
#include "core/referencevalues.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using orvi::PlotScale;

enum class TLineStyle { Solid, Dashed, Dotted };

// Lines one device-independent pixel wide written straight into a 32-bit bitmap, each pixel where
// move-to/line-to puts it (start painted, end left out, in every direction). QPainter's aliased lines
// leave out the start pixel instead when they run left or up, which would shift every falling stretch
// of a curve. On a bitmap with more device pixels than device-independent ones the line runs between
// the device pixels of its end points, as thick as one pixel's block there: sharp at the screen's
// resolution, and at a ratio of 2 exactly the doubled picture for lines along the axes.
class TLinePainter {
public:
    TLinePainter(QImage& Image, qreal Ratio)
        : FBits(reinterpret_cast<QRgb*>(Image.bits())), FStride(Image.bytesPerLine() / 4),
          FWidth(Image.width()), FHeight(Image.height()), FRatio(Ratio), FThick(std::max(1, ToDevice(1))) {}
    // Lines painted only inside Clip, a rectangle of device-independent pixels.
    TLinePainter(QImage& Image, qreal Ratio, const QRect& Clip) : TLinePainter(Image, Ratio) {
        FLeft = std::max(0, ToDevice(Clip.left()));
        FTop = std::max(0, ToDevice(Clip.top()));
        FWidth = std::min(FWidth, ToDevice(Clip.right() + 1)) - FLeft;
        FHeight = std::min(FHeight, ToDevice(Clip.bottom() + 1)) - FTop;
    }

    void Line(int X1, int Y1, int X2, int Y2, TGraphicsColor Color,
              TLineStyle Style = TLineStyle::Solid) const {
        const QRgb c = ToQRgb(Color);
        int x1 = ToDevice(X1), y1 = ToDevice(Y1), x2 = ToDevice(X2), y2 = ToDevice(Y2);
        const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
        // Running left or up, the line starts at the far side of its start pixel's block, so that
        // the whole start block is painted and the end block is left out.
        const int back = FThick - 1;
        if (xMajor && x2 < x1) {
            x1 += back;
            x2 += back;
        } else if (!xMajor && y2 < y1) {
            y1 += back;
            y2 += back;
        }
        for (int j = 0; j < FThick; ++j) {
            const int dx = xMajor ? 0 : j;
            const int dy = xMajor ? j : 0;
            orvi::ForEachLinePixel(x1 + dx - FLeft, y1 + dy - FTop, x2 + dx - FLeft, y2 + dy - FTop, FWidth,
                                   FHeight, [&](int32_t X, int32_t Y, int32_t K) {
                                       // dashes of 4 on and 2 off, dots of 1 on and 2 off, counted
                                       // from the start in device-independent pixels
                                       const int k = FRatio == 1.0 ? K : static_cast<int>(K / FRatio);
                                       if ((Style == TLineStyle::Dashed && k % 6 >= 4) ||
                                           (Style == TLineStyle::Dotted && k % 3 != 0))
                                           return;
                                       FBits[(Y + FTop) * FStride + X + FLeft] = c;
                                   });
        }
    }

private:
    // The first device pixel of device-independent pixel V.
    int ToDevice(int V) const { return static_cast<int>(std::floor(V * FRatio + 0.5)); }

    QRgb* FBits;
    qsizetype FStride;
    int FLeft = 0; // the clip rectangle, device pixels
    int FTop = 0;
    int FWidth;
    int FHeight;
    qreal FRatio;
    int FThick; // device pixels across a line
};

// Text with its top-left corner at (X, Y), as a canvas text-out places it.
void TextOut(QPainter& P, int X, int Y, const QString& Text) {
    P.drawText(QPoint(X, Y + P.fontMetrics().ascent()), Text);
}

void CopyPixels(QImage& To, const QImage& From) {
    std::memcpy(To.bits(), From.constBits(), static_cast<size_t>(From.sizeInBytes()));
}

} // namespace

void TPlotRenderer::SetPanelSize(QSize Size, qreal Ratio) {
    FFrame = orvi::FrameForPanel(Size.width(), Size.height());
    FrameFromAnnotations();
    FRatio = Ratio > 0 ? Ratio : 1.0;
}

void TPlotRenderer::SetAnnotations(const TPlotAnnotations& Annotations) {
    FAnnotations = Annotations;
    FrameFromAnnotations();
}

void TPlotRenderer::FrameFromAnnotations() {
    FFrame.SwrTop = FAnnotations.SwrTop;
    FFrame.ImpedanceTop = FAnnotations.ImpedanceTop;
    FFrame.LogFrequency = FAnnotations.LogFrequency;
    FFrame.LogStartMHz = FAnnotations.LogStartMHz;
    FFrame.LogEndMHz = FAnnotations.LogEndMHz;
}

void TPlotRenderer::PaintScale() {
    const QSize size(FFrame.Width(), FFrame.Height());
    if (FScalesFor != size || FScales.devicePixelRatio() != FRatio || FScales.isNull() ||
        FAnnotationsDrawn != FAnnotations) {
        FScalesFor = size;
        FAnnotationsDrawn = FAnnotations;
        const QSize device = DeviceSize(size, FRatio);
        FitBitmap(FScales, device, FRatio);
        FitBitmap(FPlot, device, FRatio);
        if (FScales.isNull()) return;
        DrawScales(FScales);
    }
    CopyPixels(FPlot, FScales);
}

void TPlotRenderer::DrawScales(QImage& Image) const {
    const orvi::PlotFrame& frame = FFrame;
    const int yb = frame.BottomLine();
    const int xr = frame.RightEdge();

    Image.fill(ToQRgb(kBackgroundColor));
    const TLinePainter lines(Image, FRatio);
    QPainter p(&Image);

    // Frame: no top line; the sides reach 5 pixels above the plot area.
    lines.Line(frame.Left, yb, xr, yb, kFrameColor);
    lines.Line(frame.Left, yb, frame.Left, frame.Top - 5, kFrameColor);
    lines.Line(xr, yb, xr, frame.Top - 5, kFrameColor);

    const QFont regular = PlotFont(9);
    const QFont bold = PlotFont(9, true);
    const int textHeight = QFontMetrics(regular, &Image).height();

    struct TScale {
        PlotScale Scale;
        const char* Title;
        TGraphicsColor Color;
    };
    const TScale scales[] = {{PlotScale::SWR, "SWR", kSWRColor},
                             {PlotScale::ReturnLoss, "R.L.", kRLColor},
                             {PlotScale::Phase, "Phase", kPhaseColor},
                             {PlotScale::Impedance, "Z-X-R", kZColor}};
    for (const TScale& s : scales) {
        const orvi::ScaleLayout layout = orvi::LayoutOf(s.Scale, frame);
        p.setPen(ToQColor(s.Color));
        p.setFont(bold);
        TextOut(p, layout.TitleX, frame.Top - 25, QString::fromLatin1(s.Title));
        p.setFont(regular);
        if (layout.AxisX) lines.Line(*layout.AxisX, frame.Top, *layout.AxisX, yb, s.Color);
        for (const orvi::ScaleTick& tick : orvi::TicksOf(s.Scale, frame)) {
            lines.Line(layout.TickFromX, tick.Y, layout.TickToX, tick.Y, s.Color);
            if (tick.Grid)
                lines.Line(frame.Left + 2, tick.Y, xr, tick.Y, layout.GridColor, TLineStyle::Dotted);
            // Right-aligned in its box, centred on the tick, clipped to the box.
            const QRect box(QPoint(layout.BoxLeft, tick.Y - textHeight / 2),
                            QPoint(layout.BoxRight - 1, tick.Y + textHeight / 2 - 1));
            p.save();
            p.setClipRect(box);
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromUtf8(tick.Text));
            p.restore();
        }
    }
    if (FAnnotations.Axis) DrawAxis(Image, p);
    if (!FAnnotations.Reference.isEmpty()) DrawLegend(Image, p);
}

void TPlotRenderer::DrawAxis(QImage& Image, QPainter& Painter) const {
    const QFontMetrics metrics(Painter.font(), &Image);
    const auto width = [&](std::string_view Text) {
        return metrics.horizontalAdvance(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
    };
    const orvi::TAxisPlace place = orvi::AxisPlace(FFrame);
    const TLinePainter lines(Image, FRatio);
    Painter.setPen(ToQColor(kFrameColor));
    const std::vector<orvi::TFrequencyTick> ticks =
        orvi::FrequencyTicks(FAnnotations.AxisStartMHz, FAnnotations.AxisEndMHz, FFrame, width);
    // No label fits (a span of nothing, a panel too narrow): no unit either.
    if (ticks.empty()) return;
    for (const orvi::TFrequencyTick& tick : ticks) {
        lines.Line(tick.X, place.TickFromY, tick.X, place.TickToY, kFrameColor);
        TextOut(Painter, tick.X - width(tick.Text) / 2, place.LabelTop, QString::fromStdString(tick.Text));
    }
    const QString unit = QStringLiteral("MHz");
    TextOut(Painter, place.UnitRight - metrics.horizontalAdvance(unit), place.LabelTop, unit);
}

void TPlotRenderer::DrawLegend(QImage& Image, QPainter& Painter) const {
    constexpr int kSample = 20;   // length of a line sample
    constexpr int kSampleGap = 5; // between a sample and its text
    constexpr int kItemGap = 18;  // between the two entries
    constexpr int kEdgeRoom = 10; // kept free at either side of the plot area
    constexpr TGraphicsColor kTextColor = 0x303030;
    const QFontMetrics metrics(Painter.font(), &Image);
    const bool samples = FAnnotations.SampleCurve >= 0 && FAnnotations.SampleCurve < cvCount;
    const int sampleWidth = samples ? kSample + kSampleGap : 0;
    const QString& live = FAnnotations.Live;
    const int liveWidth = live.isEmpty() ? 0 : sampleWidth + metrics.horizontalAdvance(live) + kItemGap;
    // A long file name gives way, so that the legend stays between the scales' titles.
    const int room = FFrame.ClientWidth - 2 * kEdgeRoom - liveWidth - sampleWidth;
    if (room <= 0) return;
    const QString reference =
        metrics.elidedText(QStringLiteral("reference: ") + FAnnotations.Reference, Qt::ElideMiddle, room);
    const int total = liveWidth + sampleWidth + metrics.horizontalAdvance(reference);
    int x = FFrame.Left + (FFrame.ClientWidth - total) / 2;
    const int top = FFrame.Top - 25; // the titles' line
    const int middle = top + metrics.height() / 2;
    const TLinePainter lines(Image, FRatio);
    Painter.setPen(ToQColor(kTextColor));
    const auto entry = [&](const QString& Text, TGraphicsColor Sample) {
        if (samples) {
            // Two pixels thick, so that the tone reads as well as the curves' own.
            for (int dy : {0, 1})
                lines.Line(x, middle + dy, x + kSample, middle + dy, Sample);
            x += sampleWidth;
        }
        TextOut(Painter, x, top, Text);
        x += metrics.horizontalAdvance(Text) + kItemGap;
    };
    if (!live.isEmpty())
        entry(live, samples ? kCurveColors[static_cast<size_t>(FAnnotations.SampleCurve)] : 0);
    entry(reference, samples ? kReferenceColors[static_cast<size_t>(FAnnotations.SampleCurve)] : 0);
}

void TPlotRenderer::PaintReference(std::span<const TVNAEntry> Points, double StartMHz, double EndMHz,
                                   const TCurveSelection& Curves, std::optional<TGraphicsColor> Color) {
    if (FPlot.isNull() || Points.size() < 2) return;
    // Inside the side lines of the frame, from the top line down to the bottom line, which a matched
    // load lies on.
    const int left = FFrame.Left + 1;
    const int right = FFrame.RightEdge() - 1;
    const int top = FFrame.Top;
    const int width = right - left + 1;
    const int height = FFrame.BottomLine() - top + 1;
    if (width < 1 || height < 1) return;
    const TLinePainter lines(FPlot, FRatio, QRect(left, top, width, height));
    const auto column = [&](const TVNAEntry& E) {
        return orvi::FrequencyX(E.FFrequency, StartMHz, EndMHz, FFrame);
    };
    if (!column(Points.front())) return;
    for (int c = 0; c < cvCount; ++c) {
        if (!Curves[c]) continue;
        const orvi::TCurveInfo& s = orvi::kCurves[c];
        int x0 = *column(Points[0]);
        int y0 = orvi::CurveY(s.Scale, Points[0].*s.Value, FFrame);
        for (size_t i = 1; i < Points.size(); ++i) {
            const int x = *column(Points[i]);
            const int y = orvi::CurveY(s.Scale, Points[i].*s.Value, FFrame);
            // Lines wholly left or right of the plot area cost nothing more than this test.
            if (std::max(x0, x) >= left && std::min(x0, x) <= right)
                lines.Line(x0, y0, x, y, Color.value_or(s.ReferenceColor));
            x0 = x;
            y0 = y;
        }
    }
}

void TPlotRenderer::PaintCurves(const TVNAList& Points, int32_t Steps, const TCurveSelection& Curves) {
    if (FPlot.isNull()) return;
    const int32_t count = std::min(Steps, Points.Count());
    if (count < 1) return;
    const TLinePainter lines(FPlot, FRatio);
    for (int c = 0; c < cvCount; ++c) {
        if (!Curves[c]) continue;
        const orvi::TCurveInfo& s = orvi::kCurves[c];
        // Vertex 0 is the move-to; each further vertex a line-to from the one before. A point without
        // a value (the antenna where the sign at the port leaves two) is a gap.
        int x0 = orvi::CurveX(0, Steps, FFrame);
        int y0 = orvi::CurveY(s.Scale, Points.Get(0)->*s.Value, FFrame);
        bool valued0 = !std::isnan(Points.Get(0)->*s.Value);
        for (int32_t i = 1; i < count; ++i) {
            const double value = Points.Get(i)->*s.Value;
            const int x = orvi::CurveX(i, Steps, FFrame);
            const int y = orvi::CurveY(s.Scale, value, FFrame);
            const bool valued = !std::isnan(value);
            if (valued0 && valued) lines.Line(x0, y0, x, y, s.Color);
            x0 = x;
            y0 = y;
            valued0 = valued;
        }
    }
}

void TPlotRenderer::PaintMatchedSwr(std::span<const orvi::TMatchedPoint> Points, int32_t Steps) {
    const auto count = std::min(static_cast<size_t>(std::max(Steps, 0)), Points.size());
    if (FPlot.isNull() || count < 2) return;
    const TLinePainter lines(FPlot, FRatio);
    const PlotScale scale = orvi::kCurves[cvSWR].Scale;
    int x0 = orvi::CurveX(0, Steps, FFrame);
    int y0 = orvi::CurveY(scale, Points[0].Swr, FFrame);
    for (size_t i = 1; i < count; ++i) {
        const int x = orvi::CurveX(static_cast<int32_t>(i), Steps, FFrame);
        const int y = orvi::CurveY(scale, Points[i].Swr, FFrame);
        lines.Line(x0, y0, x, y, kMatchedColor,
                   Points[i - 1].Assumed || Points[i].Assumed ? TLineStyle::Dashed : TLineStyle::Solid);
        x0 = x;
        y0 = y;
    }
}

void TPlotRenderer::Compose(const TMarkerLines& Markers, int32_t Steps, bool DataAvailable) {
    if (FPlot.isNull()) {
        FPicture = QImage();
        return;
    }
    FitBitmap(FPicture, FPlot.size(), FPlot.devicePixelRatio());
    CopyPixels(FPicture, FPlot);
    if (!DataAvailable) return;

    const int top = FFrame.Top;
    const int yb = FFrame.BottomLine();
    const TLinePainter lines(FPicture, FRatio);
    QPainter p(&FPicture);
    p.setFont(PlotFont(10));
    p.setPen(ToQColor(kMarkerColor));
    const auto marker = [&](int32_t Index, const QString& Label, TGraphicsColor Color) {
        if (!orvi::MarkerLineShown(Index, Steps)) return;
        const int x = orvi::MarkerLineX(Index, Steps, FFrame);
        lines.Line(x, top, x, yb, Color, TLineStyle::Dashed);
        if (!Label.isEmpty()) TextOut(p, x - 5, yb, Label);
    };
    // Marker 2 over marker 1, the lowest-SWR line over both.
    marker(Markers.Marker1, QStringLiteral("m1"), kMarkerColor);
    marker(Markers.Marker2, QStringLiteral("m2"), kMarkerColor);
    marker(Markers.LowSWR, QString(), kLowSWRColor);
}
