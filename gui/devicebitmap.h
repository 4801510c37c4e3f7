// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <cstdint>

// What the pictures drawn at the screen's own pixels share: their colours, bitmaps and fonts.

// Colours are 0x00BBGGRR words, red in the lowest byte.
using TGraphicsColor = uint32_t;

QRgb ToQRgb(TGraphicsColor C);
QColor ToQColor(TGraphicsColor C);

// The device pixels that cover Size device-independent pixels at Ratio.
QSize DeviceSize(QSize Size, qreal Ratio);

// Makes Image a 32-bit bitmap of Size device pixels at 96 dpi per device-independent inch, its device
// pixel ratio Ratio; its storage is kept while the size stays.
void FitBitmap(QImage& Image, QSize Size, qreal Ratio);

// Fonts are given in points at the 96 dpi the layout's pixel borders were made for; the bitmaps
// carry that resolution, so text keeps its size against the drawing on any screen.
QFont PlotFont(int Points, bool Bold = false);
