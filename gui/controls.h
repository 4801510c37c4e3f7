// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's controls as the form description places them: at fixed places in their frame.

#include "plotrenderer.h"

#include <QRect>
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int Left, int Top, bool RightAligned = false);
QLineEdit* MakeEdit(QWidget* Parent, const char* Name, QRect Geometry, const QString& Text);
QGroupBox* MakeGroup(QWidget* Parent, const char* Name, const QString& Title, QRect Geometry);
// The curves whose boxes are ticked, in the order of the curve table.
TCurveSelection TickedCurves(const std::array<QCheckBox*, cvCount>& Boxes);
