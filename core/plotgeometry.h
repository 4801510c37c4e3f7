// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvi {

// The full scales a user can give the SWR scale (its value at the top line) and the impedance scale
// (at the bottom line), called their tops, in rising order; the defaults are the scales as they are
// drawn without a choice.
inline constexpr std::array<double, 5> kSwrTops = {1.5, 2.0, 3.0, 5.0, 10.0};
inline constexpr double kDefaultSwrTop = 10.0;
inline constexpr std::array<double, 6> kImpedanceTops = {100.0, 200.0, 400.0, 500.0, 1000.0, 2000.0};
inline constexpr double kDefaultImpedanceTop = 400.0;

// The plot's layout in panel pixels: the four borders and the plot area between them, and the tops
// of the two scales a user sets. x grows to the right, y downward, (0, 0) is the panel's top-left
// corner.
struct PlotFrame {
    int32_t Left = 90;   // room for the SWR and return-loss scales
    int32_t Top = 40;    // room for the scale titles
    int32_t Right = 90;  // room for the phase and impedance scales
    int32_t Bottom = 40; // room for the marker labels
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    double SwrTop = kDefaultSwrTop;             // one of kSwrTops
    double ImpedanceTop = kDefaultImpedanceTop; // one of kImpedanceTops, ohms
    // A logarithmic frequency axis, from LogStartMHz at the left edge to LogEndMHz at the right (the
    // sweep's start and end); it counts only where both are above 0 and differ, else the axis is linear.
    bool LogFrequency = false;
    double LogStartMHz = 0.0;
    double LogEndMHz = 0.0;
    bool LogAxis() const {
        return LogFrequency && LogStartMHz > 0.0 && LogEndMHz > 0.0 && LogStartMHz != LogEndMHz;
    }

    int32_t Width() const { return Left + ClientWidth + Right; }   // panel / bitmap width
    int32_t Height() const { return Top + ClientHeight + Bottom; } // panel / bitmap height
    int32_t BottomLine() const { return Top + ClientHeight; }      // bottom line of the plot area
    int32_t RightEdge() const { return Left + ClientWidth; }       // right edge of the plot area
};

// The plot area of a panel of the given size with the standard borders.
PlotFrame FrameForPanel(int32_t PanelWidth, int32_t PanelHeight);

// The four scales. The curves of |Z|, Xs and Rs share the impedance scale.
enum class PlotScale { SWR, ReturnLoss, Phase, Impedance };

// Full-scale value of a linear scale (value at the bottom line): 30 dB, 180 degrees, 400 ohms.
double FullScale(PlotScale Scale);

// The value of a scale at its far end in Frame: the SWR and impedance scales' tops, else FullScale.
double ScaleEnd(PlotScale Scale, const PlotFrame& Frame);

// The SWR or impedance top Steps places along its list from Top (up: larger), held at the list's
// ends; a Top not on the list counts as the default.
double StepTop(PlotScale Scale, double Top, int32_t Steps);
// The smallest SWR or impedance top that holds Highest; the largest when none does, and the default
// for a Highest that is no number (nothing to fit).
double TopHolding(PlotScale Scale, double Highest);

// Curve vertex y of a value on its scale. The rounded height above the scale's origin is limited to
// the plot height; smaller heights are not limited, so a negative return loss goes above the top
// line. Values that are not finite land on the far end of the scale, as large finite values do.
// Heights far outside the bitmap are held at a distance that still lies well off the picture.
int32_t CurveY(PlotScale Scale, double Value, const PlotFrame& Frame);

// On a logarithmic axis, the share of the plot area's width from its left edge at which MHz stands.
double LogShare(double MHz, const PlotFrame& Frame);

// x of curve vertex Index of a sweep of Steps points: one pixel right of the marker line. On a
// logarithmic axis the point's frequency (evenly spaced from the start to the end) sets it.
int32_t CurveX(int32_t Index, int32_t Steps, const PlotFrame& Frame);
// x of the marker line of point Index.
int32_t MarkerLineX(int32_t Index, int32_t Steps, const PlotFrame& Frame);
// Whether a marker at Index gets a line: index 0 is read out but not drawn.
bool MarkerLineShown(int32_t Index, int32_t Steps);

// Point index under a click at panel x X, or -1 for a click in a side margin (which clears the
// marker). The index is limited to the last point of the sweep and to the last entry of the list
// that is on screen (ListCount), which can be shorter when a newer sweep has already arrived; with
// no entry at all there is nothing to mark and the result is -1.
int32_t ClickIndex(int32_t X, int32_t Steps, int32_t ListCount, const PlotFrame& Frame);

// The band the next sweeps take after Zoom, in kHz; the marker with the lower index gives the
// start. Empty unless both markers are set.
struct ZoomBand {
    int32_t Start = 0;
    int32_t End = 0;
};
std::optional<ZoomBand> ZoomToMarkers(int32_t Marker1X, double Marker1Freq, int32_t Marker2X,
                                      double Marker2Freq);

// One tick of a scale: position, label (UTF-8) and whether a dotted grid line crosses the plot there.
struct ScaleTick {
    int32_t Y = 0;
    const char* Text = "";
    bool Grid = false;
};

// The ticks of a scale in drawing order (at most 12). The SWR and impedance scales' ticks follow
// their tops in Frame.
struct ScaleTicks {
    std::array<ScaleTick, 12> Items{};
    int32_t Count = 0;
    const ScaleTick* begin() const { return Items.data(); }
    const ScaleTick* end() const { return Items.data() + Count; }
};
ScaleTicks TicksOf(PlotScale Scale, const PlotFrame& Frame);

// The scale a user sets whose labels lie under panel column X: the SWR scale's just left of the plot
// area, the impedance scale's at the far right; none elsewhere (the R.L. and phase scales, the plot).
std::optional<PlotScale> SettableScaleAt(int32_t X, const PlotFrame& Frame);

// Where the pieces of a scale go horizontally. Lines are given as drawn with move-to/line-to: the start
// pixel is painted, the end pixel is not.
struct ScaleLayout {
    int32_t TitleX = 0;           // top-left corner of the title, at y = Top - 25
    int32_t TickFromX = 0;        // tick line from here ...
    int32_t TickToX = 0;          // ... to here
    int32_t BoxLeft = 0;          // label box, left x ...
    int32_t BoxRight = 0;         // ... to right x
    std::optional<int32_t> AxisX; // an axis line of its own from Top to the bottom line
    uint32_t GridColor = 0;       // 0x00BBGGRR; unused for a scale without grid lines
};
ScaleLayout LayoutOf(PlotScale Scale, const PlotFrame& Frame);

// The pixels of a line from (X1, Y1) to (X2, Y2) drawn as a move-to/line-to pair: the start pixel is
// painted and the end pixel is not, whatever the direction, so that the lines of a polyline meet
// without painting a vertex twice or leaving one out. One pixel per step along the longer axis;
// the other coordinate is the exact line's, rounded with halves toward the larger coordinate, so a
// line and its reverse light the same pixels apart from the end pixels. Only pixels inside
// Width x Height are visited, without walking the part of the line outside it. Plot(x, y, k) gets
// each pixel with its step number k from the start (0 at the start pixel) for dash patterns.
template <typename TPlot>
void ForEachLinePixel(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width, int32_t Height,
                      TPlot&& Plot) {
    const int64_t dx = int64_t{X2} - X1;
    const int64_t dy = int64_t{Y2} - Y1;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady; // steps; pixel n is the end pixel, left out
    if (n == 0) return;
    const int64_t major0 = xMajor ? X1 : Y1;
    const int64_t minor0 = xMajor ? Y1 : X1;
    const int64_t step = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t slope = xMajor ? dy : dx; // minor change over the n steps, |slope| <= n
    const int64_t majorExtent = xMajor ? Width : Height;
    const int64_t minorExtent = xMajor ? Height : Width;

    // Steps whose major coordinate lies inside the bitmap.
    int64_t first = step > 0 ? -major0 : major0 - (majorExtent - 1);
    int64_t last = step > 0 ? majorExtent - 1 - major0 : major0;
    first = first < 0 ? 0 : first;
    last = last > n - 1 ? n - 1 : last;
    if (first > last) return;

    // Minor offset at step k: floor((2 k slope + n) / 2n), kept as quotient and remainder.
    const int64_t den = 2 * n;
    int64_t num = 2 * first * slope + n;
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    for (int64_t k = first; k <= last; ++k) {
        const int64_t minor = minor0 + q;
        if (minor >= 0 && minor < minorExtent) {
            const int64_t major = major0 + step * k;
            if (xMajor)
                Plot(static_cast<int32_t>(major), static_cast<int32_t>(minor), static_cast<int32_t>(k));
            else
                Plot(static_cast<int32_t>(minor), static_cast<int32_t>(major), static_cast<int32_t>(k));
        }
        r += 2 * slope;
        if (r >= den) {
            r -= den;
            ++q;
        } else if (r < 0) {
            r += den;
            --q;
        }
    }
}

} // namespace orvi
