// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicebitmap.h"

#include <cmath>

namespace {
constexpr int kDotsPerMeter96Dpi = 3780;
} // namespace

QRgb ToQRgb(TGraphicsColor C) {
    return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                static_cast<int>((C >> 16) & 0xFF));
}

QColor ToQColor(TGraphicsColor C) {
    return QColor(ToQRgb(C));
}

QSize DeviceSize(QSize Size, qreal Ratio) {
    return {static_cast<int>(std::ceil(Size.width() * Ratio)),
            static_cast<int>(std::ceil(Size.height() * Ratio))};
}

void FitBitmap(QImage& Image, QSize Size, qreal Ratio) {
    if (Image.size() != Size || Image.format() != QImage::Format_RGB32) {
        Image = Size.isEmpty() ? QImage() : QImage(Size, QImage::Format_RGB32);
        Image.setDotsPerMeterX(kDotsPerMeter96Dpi);
        Image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    }
    Image.setDevicePixelRatio(Ratio);
}

QFont PlotFont(int Points, bool Bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(Points);
    font.setBold(Bold);
    return font;
}
