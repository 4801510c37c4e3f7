// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// The line that reads marker 2 against marker 1 (its object name "lblMarkerDelta"). It takes room no
// control uses: the gap between the plot and the values frame, over the band edges' read-out; where
// the plot reaches down to the frame (the narrow arrangement), below the calculator's frame and the
// band edges in the column at the right, wrapped to its width; with no room in either it stays
// hidden. It follows the controls whenever they move.
class TDeltaLine : public QLabel {
    Q_OBJECT

public:
    // Plot, Values and Calc: the plot panel, the values frame and the calculator's frame, siblings of
    // the line; Edges: the band edges' read-out, whose room it leaves.
    TDeltaLine(QWidget* Plot, QWidget* Values, QWidget* Calc, QWidget* Edges);

    // Shows the text; empty hides the line.
    void SetDelta(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Place();

    QWidget* FPlot;
    QWidget* FValues;
    QWidget* FCalc;
    QWidget* FEdges;
};
