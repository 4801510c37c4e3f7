// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/windowlayout.h"

#include <QLabel>
#include <string>
#include <vector>

// The read-out of the band edges of the SWR dip, placed by the window's arrangement rather than moved
// as a fixed control.
class TBandEdgesLabel : public QLabel {
    Q_OBJECT

public:
    explicit TBandEdgesLabel(QWidget* Parent);

    // One line per threshold the dip falls below.
    void Show(const std::vector<std::string>& Lines);
    // Where the arrangement leaves room for it; hidden where it leaves none.
    void Place(const orvi::TWindowLayout& Layout, QPoint Offset);
};
