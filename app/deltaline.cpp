// SPDX-License-Identifier: GPL-3.0-or-later
#include "deltaline.h"

#include <QEvent>

namespace {

constexpr int kGap = 3;   // from the controls above and below
constexpr int kInset = 8; // in from the values frame's edge, as its row captions are

} // namespace

TDeltaLine::TDeltaLine(QWidget* Plot, QWidget* Values, QWidget* Calc)
    : QLabel(Values->parentWidget()), FPlot(Plot), FValues(Values), FCalc(Calc) {
    setObjectName("lblMarkerDelta");
    setWordWrap(true);
    for (QWidget* watched : {FPlot, FValues, FCalc})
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
    // Over the values frame, in the gap below the plot.
    const int width = values.width() - 2 * kInset;
    QRect place(values.left() + kInset, 0, width, heightForWidth(width));
    place.moveBottom(values.top() - kGap);
    if (place.top() < plot.bottom() + kGap) {
        // The plot reaches down to the frame: below the calculator, in the column right of the plot.
        const QRect calc = FCalc->geometry();
        place = QRect(calc.left(), calc.bottom() + 1 + kGap, calc.width(), heightForWidth(calc.width()));
        const bool beside = calc.left() > plot.right();
        if (!beside || place.bottom() > values.top() - kGap) {
            hide();
            return;
        }
    }
    setGeometry(place);
    show();
}
