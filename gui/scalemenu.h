// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plotgeometry.h"

#include <functional>

class QMenu;

// What a scale menu asks for: a top for one scale, or both tops at once (Autoscale, the defaults).
struct TScaleChoice {
    double SwrTop = orvi::kDefaultSwrTop;
    double ImpedanceTop = orvi::kDefaultImpedanceTop;
};

// Fills Menu (cleared first) with the choices of the plot's SWR and impedance scales: each top, the
// one in use ticked; Autoscale, which fits the sweep on screen (Fit gives those tops); and the
// default scales. Chosen gets the tops asked for.
void FillScaleMenu(QMenu& Menu, TScaleChoice Now, const std::function<TScaleChoice()>& Fit,
                   const std::function<void(TScaleChoice)>& Chosen);
