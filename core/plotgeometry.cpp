// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plotgeometry.h"

#include "core/numtext.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// Heights this far beyond the bitmap stay off the picture whatever the panel size, and keep the
// integer arithmetic of the drawing far from overflow.
constexpr double kFarPixels = 1 << 20;

// The rounded height Y of a curve vertex, limited to H. NaN compares false and lands at H too.
int32_t LimitedHeight(double Height, int32_t H) {
    if (!(Height <= H)) return H;
    if (Height < -kFarPixels) return -static_cast<int32_t>(kFarPixels);
    return static_cast<int32_t>(Round(Height));
}

double Step(int32_t Width, int32_t Steps) {
    return Steps > 0 ? static_cast<double>(Width) / Steps : 0.0;
}

int32_t StepX(int32_t Index, int32_t Steps, int32_t Width) {
    return static_cast<int32_t>(Round(Step(Width, Steps) * Index));
}

// Tick k of a linear scale divided into Divisions: inner ticks step by the truncated quotient, the
// last one sits on the bottom line.
int32_t LinearTickY(int32_t K, int32_t Divisions, const PlotFrame& F) {
    return K == Divisions ? F.BottomLine() : F.Top + (F.ClientHeight / Divisions) * K;
}

} // namespace

PlotFrame FrameForPanel(int32_t PanelWidth, int32_t PanelHeight) {
    PlotFrame f;
    f.ClientWidth = PanelWidth - f.Left - f.Right;
    f.ClientHeight = PanelHeight - f.Top - f.Bottom;
    return f;
}

double FullScale(PlotScale Scale) {
    switch (Scale) {
    case PlotScale::SWR:
        return 10.0;
    case PlotScale::ReturnLoss:
        return 30.0;
    case PlotScale::Phase:
        return 180.0;
    case PlotScale::Impedance:
        return 400.0;
    }
    return 1.0;
}

int32_t CurveY(PlotScale Scale, double Value, const PlotFrame& Frame) {
    const int32_t h = Frame.ClientHeight;
    if (Scale == PlotScale::SWR) {
        const int32_t y = LimitedHeight(h * std::log10(Value), h);
        return Frame.Height() - y - Frame.Bottom;
    }
    const int32_t y = LimitedHeight((static_cast<double>(h) / FullScale(Scale)) * Value, h);
    return Frame.Top + y;
}

int32_t CurveX(int32_t Index, int32_t Steps, const PlotFrame& Frame) {
    return Frame.Left + 1 + StepX(Index, Steps, Frame.ClientWidth);
}

int32_t MarkerLineX(int32_t Index, int32_t Steps, const PlotFrame& Frame) {
    return Frame.Left + StepX(Index, Steps, Frame.ClientWidth);
}

bool MarkerLineShown(int32_t Index, int32_t Steps) {
    return Index > 0 && Index < Steps;
}

int32_t ClickIndex(int32_t X, int32_t Steps, int32_t ListCount, const PlotFrame& Frame) {
    if (X < Frame.Left || X > Frame.Left + Frame.ClientWidth) return -1;
    const int32_t last = std::min(Steps, ListCount) - 1;
    if (last < 0) return -1;
    const double step = Step(Frame.ClientWidth, Steps);
    // A plot area without width has room for the first point only.
    if (!(step > 0.0)) return 0;
    const double index = static_cast<double>(X - Frame.Left) / step;
    if (index >= last) return last;
    return static_cast<int32_t>(Round(index));
}

std::optional<ZoomBand> ZoomToMarkers(int32_t Marker1X, double Marker1Freq, int32_t Marker2X,
                                      double Marker2Freq) {
    if (Marker1X <= -1 || Marker2X <= -1) return std::nullopt;
    const auto kHz = [](double MHz) { return static_cast<int32_t>(Round(MHz * 1000)); };
    if (Marker1X <= Marker2X) return ZoomBand{kHz(Marker1Freq), kHz(Marker2Freq)};
    return ZoomBand{kHz(Marker2Freq), kHz(Marker1Freq)};
}

ScaleTicks TicksOf(PlotScale Scale, const PlotFrame& Frame) {
    ScaleTicks t;
    const auto add = [&t](int32_t Y, const char* Text, bool Grid) {
        t.Items[static_cast<size_t>(t.Count++)] = {Y, Text, Grid};
    };
    switch (Scale) {
    case PlotScale::SWR: {
        struct Mark {
            double Value;
            const char* Text;
            bool Grid;
        };
        static constexpr Mark kMarks[] = {{1, "1", false},     {1.5, "1.5", true}, {2, "2", true},
                                          {2.5, "2.5", false}, {3, "3", true},     {4, "4", false},
                                          {5, "5", false},     {6, "6", false},    {7, "7", false},
                                          {8, "8", false},     {9, "9", false},    {10, "10", false}};
        const int32_t ch = Frame.Height() - Frame.Bottom - Frame.Top;
        for (const Mark& m : kMarks)
            add(Frame.BottomLine() - static_cast<int32_t>(Round(std::log10(m.Value) * ch)), m.Text, m.Grid);
        break;
    }
    case PlotScale::ReturnLoss: {
        static constexpr const char* kText[] = {"0 db", "10 db", "20 db", "30 db"};
        for (int32_t k = 0; k <= 3; ++k)
            add(LinearTickY(k, 3, Frame), kText[k], false);
        break;
    }
    case PlotScale::Phase: {
        static constexpr const char* kText[] = {"0\u00B0", "45\u00B0", "90\u00B0", "135\u00B0", "180\u00B0"};
        for (int32_t k = 0; k <= 4; ++k)
            add(LinearTickY(k, 4, Frame), kText[k], k < 4);
        break;
    }
    case PlotScale::Impedance: {
        static constexpr const char* kText[] = {"0", "50", "100", "150", "200", "250", "300", "350", "400"};
        for (int32_t k = 0; k <= 8; ++k)
            add(LinearTickY(k, 8, Frame), kText[k], k == 1);
        break;
    }
    }
    return t;
}

ScaleLayout LayoutOf(PlotScale Scale, const PlotFrame& Frame) {
    const int32_t l = Frame.Left;
    const int32_t xr = Frame.RightEdge();
    switch (Scale) {
    case PlotScale::SWR:
        return {l - 30, l - 10, l, l - 40, l - 15, std::nullopt, 0x000080};
    case PlotScale::ReturnLoss:
        return {l - 75, l - 45, l - 35, 0, l - 50, l - 45, 0};
    case PlotScale::Phase:
        return {xr + 5, xr + 1, xr + 11, xr + 10, xr + 40, std::nullopt, 0x7A0088};
    case PlotScale::Impedance:
        return {xr + 50, xr + 50, xr + 61, xr + 60, xr + 85, xr + 60, 0x007A7D};
    }
    return {};
}

} // namespace orvi
