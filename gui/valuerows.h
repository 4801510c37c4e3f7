// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/readouts.h"

#include <array>

class QLabel;
class QWidget;
class TSession;

// The three rows of ten values in the Values frame: the lowest SWR's point and the points under the
// two markers, each marker row with the reference's values there as its tooltip (and the other shown
// memories' under them).
class TValueRows {
public:
    // The labels, "lowswr_F" … "marker2_Q", at their places in the frame.
    explicit TValueRows(QWidget& Frame);

    void Show(const TSession& Session);

private:
    using TRow = std::array<QLabel*, orvi::vcCount>;
    TRow lowswr_{};
    TRow marker1_{};
    TRow marker2_{};
};
