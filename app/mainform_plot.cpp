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

QRgb ToQRgb(TGraphicsColor C) {
    return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                static_cast<int>((C >> 16) & 0xFF));
}
QColor ToQColor(TGraphicsColor C) {
    return QColor(ToQRgb(C));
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

enum class TLineStyle { Solid, Dashed, Dotted };

// 1-pixel lines written straight into a 32-bit bitmap, each pixel where move-to/line-to puts it
// (start painted, end left out, in every direction). QPainter's aliased lines leave out the start
// pixel instead when they run left or up, which would shift every falling stretch of a curve.
class TLinePainter {
public:
    explicit TLinePainter(QImage& Image)
        : FBits(reinterpret_cast<QRgb*>(Image.bits())), FStride(Image.bytesPerLine() / 4),
          FWidth(Image.width()), FHeight(Image.height()) {}

    void Line(int X1, int Y1, int X2, int Y2, TGraphicsColor Color,
              TLineStyle Style = TLineStyle::Solid) const {
        const QRgb c = ToQRgb(Color);
        orvi::ForEachLinePixel(X1, Y1, X2, Y2, FWidth, FHeight, [&](int32_t X, int32_t Y, int32_t K) {
            // dashes of 4 on and 2 off, dots of 1 on and 2 off, counted from the start
            if ((Style == TLineStyle::Dashed && K % 6 >= 4) || (Style == TLineStyle::Dotted && K % 3 != 0))
                return;
            FBits[Y * FStride + X] = c;
        });
    }

private:
    QRgb* FBits;
    qsizetype FStride;
    int FWidth;
    int FHeight;
};

// Both bitmaps are 32-bit; anything else is converted once.
void EnsureRGB32(QImage& Image) {
    if (!Image.isNull() && Image.format() != QImage::Format_RGB32)
        Image = Image.convertToFormat(QImage::Format_RGB32);
}

QFont PlotFont(int Points, bool Bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(Points);
    font.setBold(Bold);
    return font;
}

// Text with its top-left corner at (X, Y), as a canvas text-out places it.
void TextOut(QPainter& P, int X, int Y, const QString& Text) {
    P.drawText(QPoint(X, Y + P.fontMetrics().ascent()), Text);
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

void TMainForm::PanelResize() {
    InternalProcessData();
}

void TMainForm::InternalPaint() {
    {
        // Inside a rebuild CS is already held; a paint of its own takes it for FSteps.
        std::lock_guard<std::recursive_mutex> lock(CS);
        FComposedKey = {Marker1X, Marker2X, MarkerLowSWRX, FSteps, FDataAvailable ? 1 : 0};
        if (FPaintBitmap.isNull()) {
            FFinalBitmap = QImage();
        } else {
            // The composed picture keeps its storage while the size stays: one copy, no allocation.
            if (FFinalBitmap.size() != FPaintBitmap.size() ||
                FFinalBitmap.format() != FPaintBitmap.format()) {
                FFinalBitmap = QImage(FPaintBitmap.size(), FPaintBitmap.format());
                PrepareBitmap(FFinalBitmap);
            }
            std::memcpy(FFinalBitmap.bits(), FPaintBitmap.constBits(),
                        static_cast<size_t>(FPaintBitmap.sizeInBytes()));

            if (FDataAvailable) {
                const orvi::PlotFrame frame = FrameOf(*this);
                const int yb = FPaintBitmap.height() - FBottomBorder;
                const TLinePainter lines(FFinalBitmap);
                QPainter p(&FFinalBitmap);
                p.setFont(PlotFont(10));
                p.setPen(ToQColor(0xFF0000));
                const auto marker = [&](int32_t Index, const QString& Label, TGraphicsColor Color,
                                        bool WithLabel) {
                    if (!orvi::MarkerLineShown(Index, FSteps))
                        return;
                    const int x = orvi::MarkerLineX(Index, FSteps, frame);
                    lines.Line(x, FTopBorder, x, yb, Color, TLineStyle::Dashed);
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
    if (FPaintBitmap.isNull())
        return;
    EnsureRGB32(FPaintBitmap);
    PrepareBitmap(FPaintBitmap);
    const orvi::PlotFrame frame = FrameOf(*this);
    const int yb = FPaintBitmap.height() - FBottomBorder;
    const int xr = FPaintBitmap.width() - FRightBorder;

    FPaintBitmap.fill(ToQRgb(FBackgroundColor));
    const TLinePainter lines(FPaintBitmap);
    QPainter p(&FPaintBitmap);

    // Frame: no top line; the sides reach 5 pixels above the plot area.
    lines.Line(FLeftBorder, yb, xr, yb, 0x008000);
    lines.Line(FLeftBorder, yb, FLeftBorder, FTopBorder - 5, 0x008000);
    lines.Line(xr, yb, xr, FTopBorder - 5, 0x008000);

    const QFont regular = PlotFont(9);
    const QFont bold = PlotFont(9, true);
    const int textHeight = QFontMetrics(regular, &FPaintBitmap).height();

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
        if (layout.AxisX)
            lines.Line(*layout.AxisX, FTopBorder, *layout.AxisX, yb, s.Color);
        for (const orvi::ScaleTick& tick : orvi::TicksOf(s.Scale, frame)) {
            lines.Line(layout.TickFromX, tick.Y, layout.TickToX, tick.Y, s.Color);
            if (tick.Grid)
                lines.Line(FLeftBorder + 2, tick.Y, xr, tick.Y, layout.GridColor, TLineStyle::Dotted);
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

    EnsureRGB32(FPaintBitmap);
    const TLinePainter lines(FPaintBitmap);
    for (const TCurve& c : curves) {
        if (!c.Box->isChecked() || count < 1)
            continue;
        // Vertex 0 is the move-to; each further vertex a line-to from the one before.
        int x0 = orvi::CurveX(0, steps, frame);
        int y0 = orvi::CurveY(c.Scale, FVNAList->Get(0)->*c.Value, frame);
        for (int32_t i = 1; i < count; ++i) {
            const int x = orvi::CurveX(i, steps, frame);
            const int y = orvi::CurveY(c.Scale, FVNAList->Get(i)->*c.Value, frame);
            lines.Line(x0, y0, x, y, c.Color);
            x0 = x;
            y0 = y;
        }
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
    const std::optional<orvi::ZoomBand> band =
        orvi::ZoomToMarkers(Marker1X, Marker1XFreq, Marker2X, Marker2XFreq);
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
