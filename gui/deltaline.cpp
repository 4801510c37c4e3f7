// SPDX-License-Identifier: GPL-3.0-or-later
#include "deltaline.h"

#include "plaintext.h"

#include <QEvent>

namespace {

constexpr int kGap = 3;   // from the controls above and below
constexpr int kInset = 8; // in from the values frame's edge, as its row captions are

} // namespace

TDeltaLine::TDeltaLine(QWidget* Plot, QWidget* Values, QWidget* Calc, QWidget* Edges)
    : QLabel(Values->parentWidget()), FPlot(Plot), FValues(Values), FCalc(Calc), FEdges(Edges) {
    setObjectName("lblMarkerDelta");
    PlainLabel(this);
    setWordWrap(true);
    for (QWidget* watched : {FPlot, FValues, FCalc, FEdges})
        watched->installEventFilter(this);
    hide();
}

void TDeltaLine::SetDelta(const QString& Text) {
    if (Text == text() && isVisible() == !Text.isEmpty()) return;
    setText(Text);
    Place();
}

bool TDeltaLine::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Move || Event->type() == QEvent::Resize) Place();
    return QLabel::eventFilter(Watched, Event);
}

void TDeltaLine::Place() {
    if (text().isEmpty()) {
        hide();
        return;
    }
    const QRect plot = FPlot->geometry();
    const QRect values = FValues->geometry();
    const QRect calc = FCalc->geometry();
    // The band edges' read-out keeps its room, over the values frame or below the calculator.
    const QRect edges = FEdges->isVisibleTo(parentWidget()) ? FEdges->geometry() : QRect();
    const bool edgesOverValues =
        !edges.isEmpty() && edges.bottom() < values.top() && edges.top() > plot.bottom();
    const bool edgesBelowCalc = !edges.isEmpty() && !edgesOverValues && edges.top() > calc.bottom();
    // Over the values frame (and the band edges), in the gap below the plot.
    const int width = values.width() - 2 * kInset;
    QRect place(values.left() + kInset, 0, width, heightForWidth(width));
    place.moveBottom((edgesOverValues ? edges.top() : values.top()) - kGap);
    if (place.top() < plot.bottom() + kGap) {
        // The plot reaches down to the frame: below the calculator, in the column right of the plot.
        const int top = (edgesBelowCalc ? edges.bottom() : calc.bottom()) + 1 + kGap;
        place = QRect(calc.left(), top, calc.width(), heightForWidth(calc.width()));
        const bool beside = calc.left() > plot.right();
        if (!beside || place.bottom() > values.top() - kGap) {
            hide();
            return;
        }
    }
    setGeometry(place);
    show();
}
