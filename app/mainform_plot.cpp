// The plot: scales and grid, curves, the composition with the markers, clicks and zoom.
#include "mainform.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "panelplus.h"

namespace {

using orvi::PlotScale;

// Fonts are given in points at the 96 dpi the layout's pixel borders were made for; both bitmaps
// carry that resolution, so text keeps its size against the plot on any screen.
constexpr int kDotsPerMeter96Dpi = 3780;

QColor ToQColor(TGraphicsColor C) {
    return QColor(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

orvi::PlotFrame FrameOf(const TMainForm& F) {
    orvi::PlotFrame frame;
    frame.Left = F.FLeftBorder;
    frame.Top = F.FTopBorder;
    frame.Right = F.FRightBorder;
    frame.Bottom = F.FBottomBorder;
    frame.ClientWidth = F.FClientWidth;
    frame.ClientHeight = F.FClientHeight;
    return frame;
}

// A 1-pixel pen without antialiasing whose lines, like move-to/line-to, paint their start pixel and
// leave out their end pixel: a flat cap does exactly that for a cosmetic pen.
QPen LinePen(TGraphicsColor Color, Qt::PenStyle Style = Qt::SolidLine) {
    QPen pen(ToQColor(Color));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(Style);
    return pen;
}

void Line(QPainter& P, int X1, int Y1, int X2, int Y2) {
    if (X1 != X2 || Y1 != Y2)
        P.drawLine(X1, Y1, X2, Y2);
}

QFont PlotFont(int Points, bool Bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(Points);
    font.setBold(Bold);
    return font;
}

// Text with its top-left corner at (X, Y), as a canvas text-out places it.
void TextOut(QPainter& P, int X, int Y, const QString& Text) {
    P.drawText(QPoint(X, Y + QFontMetrics(P.font()).ascent()), Text);
}

void PrepareBitmap(QImage& Image) {
    Image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    Image.setDotsPerMeterY(kDotsPerMeter96Dpi);
}

} // namespace

void TMainForm::PanelPaint() {
    // A paint shows the last rebuild's picture; it composes again only when the marker fields have
    // changed since (Zoom clears them without a rebuild).
    std::lock_guard<std::recursive_mutex> lock(CS);
    const std::array<int32_t, 5> key = {Marker1X, Marker2X, MarkerLowSWRX, FSteps, FDataAvailable ? 1 : 0};
    if (key != FComposedKey || FFinalBitmap.size() != FPaintBitmap.size())
        InternalPaint();
}

void TMainForm::PanelResize() { InternalProcessData(); }

void TMainForm::InternalPaint() {
    {
        // Inside a rebuild CS is already held; a paint of its own takes it for FSteps.
        std::lock_guard<std::recursive_mutex> lock(CS);
        FComposedKey = {Marker1X, Marker2X, MarkerLowSWRX, FSteps, FDataAvailable ? 1 : 0};
        if (FPaintBitmap.isNull()) {
            FFinalBitmap = QImage();
        } else {
            // The composed picture keeps its storage while the size stays: one copy, no allocation.
            if (FFinalBitmap.size() != FPaintBitmap.size() || FFinalBitmap.format() != FPaintBitmap.format()) {
                FFinalBitmap = QImage(FPaintBitmap.size(), FPaintBitmap.format());
                PrepareBitmap(FFinalBitmap);
            }
            std::memcpy(FFinalBitmap.bits(), FPaintBitmap.constBits(), static_cast<size_t>(FPaintBitmap.sizeInBytes()));

            if (FDataAvailable) {
                const orvi::PlotFrame frame = FrameOf(*this);
                const int yb = FPaintBitmap.height() - FBottomBorder;
                QPainter p(&FFinalBitmap);
                p.setFont(PlotFont(10));
                const auto marker = [&](int32_t Index, const QString& Label, TGraphicsColor Color, bool WithLabel) {
                    if (!orvi::MarkerLineShown(Index, FSteps))
                        return;
                    const int x = orvi::MarkerLineX(Index, FSteps, frame);
                    p.setPen(LinePen(Color, Qt::DashLine));
                    Line(p, x, FTopBorder, x, yb);
                    if (WithLabel)
                        TextOut(p, x - 5, yb, Label);
                };
                // Marker 2 over marker 1, the lowest-SWR line over both.
                marker(Marker1X, QStringLiteral("m1"), 0xFF0000, true);
                marker(Marker2X, QStringLiteral("m2"), 0xFF0000, true);
                marker(MarkerLowSWRX, QString(), 0x00FF00, false);
            }
        }
    }
    // After a rebuild the panel shows the new picture at once; inside the panel's own paint the
    // panel copies it when this returns.
    if (!Panel->Painting())
        Panel->repaint();
}

void TMainForm::PaintScale() {
    PrepareBitmap(FPaintBitmap);
    const orvi::PlotFrame frame = FrameOf(*this);
    const int yb = FPaintBitmap.height() - FBottomBorder;
    const int xr = FPaintBitmap.width() - FRightBorder;

    QPainter p(&FPaintBitmap);
    p.fillRect(0, 0, FPaintBitmap.width(), FPaintBitmap.height(), ToQColor(FBackgroundColor));

    // Frame: no top line; the sides reach 5 pixels above the plot area.
    p.setPen(LinePen(0x008000));
    Line(p, FLeftBorder, yb, xr, yb);
    Line(p, FLeftBorder, yb, FLeftBorder, FTopBorder - 5);
    Line(p, xr, yb, xr, FTopBorder - 5);

    const QFont regular = PlotFont(9);
    const QFont bold = PlotFont(9, true);
    const int textHeight = QFontMetrics(regular).height();

    struct TScale {
        PlotScale Scale;
        const char* Title;
        TGraphicsColor Color;
    };
    const TScale scales[] = {{PlotScale::SWR, "SWR", FSWRColor},
                             {PlotScale::ReturnLoss, "R.L.", FRLColor},
                             {PlotScale::Phase, "Phase", FPhaseColor},
                             {PlotScale::Impedance, "Z-X-R", FZColor}};
    for (const TScale& s : scales) {
        const orvi::ScaleLayout layout = orvi::LayoutOf(s.Scale, frame);
        p.setPen(ToQColor(s.Color));
        p.setFont(bold);
        TextOut(p, layout.TitleX, FTopBorder - 25, QString::fromLatin1(s.Title));
        p.setFont(regular);
        if (layout.AxisX) {
            p.setPen(LinePen(s.Color));
            Line(p, *layout.AxisX, FTopBorder, *layout.AxisX, yb);
        }
        for (const orvi::ScaleTick& tick : orvi::TicksOf(s.Scale, frame)) {
            p.setPen(LinePen(s.Color));
            Line(p, layout.TickFromX, tick.Y, layout.TickToX, tick.Y);
            if (tick.Grid) {
                p.setPen(LinePen(layout.GridColor, Qt::DotLine));
                Line(p, FLeftBorder + 2, tick.Y, xr, tick.Y);
            }
            // Right-aligned in its box, centred on the tick, clipped to the box.
            p.setPen(ToQColor(s.Color));
            const QRect box(QPoint(layout.BoxLeft, tick.Y - textHeight / 2),
                            QPoint(layout.BoxRight - 1, tick.Y + textHeight / 2 - 1));
            p.save();
            p.setClipRect(box);
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(tick.Text));
            p.restore();
        }
    }
}

void TMainForm::PaintCurves() {
    if (!FDataAvailable || !FVNAList)
        return;
    const orvi::PlotFrame frame = FrameOf(*this);
    const int32_t steps = FSteps;
    const int32_t count = std::min(steps, FVNAList->Count());

    struct TCurve {
        const QCheckBox* Box;
        TGraphicsColor Color;
        PlotScale Scale;
        double TVNAEntry::*Value;
    };
    const TCurve curves[] = {{cbSWR, FSWRColor, PlotScale::SWR, &TVNAEntry::FSWR},
                             {cbRL, FRLColor, PlotScale::ReturnLoss, &TVNAEntry::FReturnLoss},
                             {cbPhase, FPhaseColor, PlotScale::Phase, &TVNAEntry::FAngle},
                             {cbZ, FZColor, PlotScale::Impedance, &TVNAEntry::FZ},
                             {cbXs, FXsColor, PlotScale::Impedance, &TVNAEntry::FXs},
                             {cbRs, FRsColor, PlotScale::Impedance, &TVNAEntry::FRs}};

    QPainter p(&FPaintBitmap);
    for (const TCurve& c : curves) {
        if (!c.Box->isChecked())
            continue;
        // One polyline per curve. A vertex equal to the one before adds a line of no length, which
        // paints nothing, so it is left out; the flat cap leaves the last vertex unpainted as
        // line-to does.
        FCurvePoints.clear();
        for (int32_t i = 0; i < count; ++i) {
            const QPoint vertex(orvi::CurveX(i, steps, frame), orvi::CurveY(c.Scale, FVNAList->Get(i)->*c.Value, frame));
            if (FCurvePoints.empty() || FCurvePoints.back() != vertex)
                FCurvePoints.push_back(vertex);
        }
        if (FCurvePoints.size() < 2)
            continue;
        p.setPen(LinePen(c.Color));
        p.drawPolyline(FCurvePoints.data(), static_cast<int>(FCurvePoints.size()));
    }
}

void TMainForm::PanelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int) {
    if (!FDataAvailable)
        return;
    {
        // FSteps may already belong to a newer sweep than the list on screen; the index is kept
        // within the list, so the frequency is always that of a point that is drawn.
        std::lock_guard<std::recursive_mutex> lock(CS);
        const auto place = [&](int32_t& Index, double& Freq) {
            Index = orvi::ClickIndex(X, FSteps, FVNAList->Count(), FrameOf(*this));
            Freq = Index >= 0 ? FVNAList->Get(Index)->FFrequency : 0.0;
        };
        if (Button == Qt::LeftButton)
            place(Marker1X, Marker1XFreq);
        else if (Button == Qt::RightButton)
            place(Marker2X, Marker2XFreq);
    }
    InternalProcessData();
}

void TMainForm::btnZoomClick() {
    const std::optional<orvi::ZoomBand> band = orvi::ZoomToMarkers(Marker1X, Marker1XFreq, Marker2X, Marker2XFreq);
    if (!band)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(CS);
        FUIStart = band->Start;
        FUIEnd = band->End;
    }
    eFstart->setText(QString::fromStdString(orvi::FormatMHz(band->Start)));
    eFend->setText(QString::fromStdString(orvi::FormatMHz(band->End)));
    Marker1X = -1;
    Marker1XFreq = 0.0;
    Marker2X = -1;
    Marker2XFreq = 0.0;
    // No rebuild: the next sweep brings the new band. The marker lines go at the next paint.
    Panel->update();
}
