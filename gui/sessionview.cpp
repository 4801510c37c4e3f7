// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionview.h"

#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

TSessionView::TSessionView(TSession& Session, QWidget* Parent)
    : QWidget(Parent), FSession(Session), FBody(new QWidget) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ViewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The Tab key goes to the controls, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(FBody);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    connect(&FSession, &TSession::Changed, this, [this](TSession::TChanges What) {
        if (isVisible())
            SessionChanged(What);
        else
            FMissed |= What;
    });
}

void TSessionView::GrowToShow() {
    if (!isVisible() || !FBody->layout() || !screen()) return;
    const int need = FBody->layout()->totalHeightForWidth(width());
    if (need <= height()) return;
    const QRect area = screen()->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    resize(width(), std::min(need, area.height() - frame.height()));
    const QRect at = frameGeometry();
    if (at.bottom() > area.bottom()) move(x(), y() - (at.bottom() - area.bottom()));
}

QSize TSessionView::sizeHint() const {
    return FBody->sizeHint();
}

QSize TSessionView::minimumSizeHint() const {
    return FBody->minimumSizeHint();
}

TMarkerLines MarkerLinesOf(const TSession& Session) {
    return {Session.Markers().Index(1), Session.Markers().Index(2), Session.LowSWRIndex()};
}

void TSessionView::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    const TSession::TChanges missed = FMissed;
    FMissed = 0;
    if (missed) SessionChanged(missed);
}

bool ReferenceShown(const TSession& Session) {
    const auto& first = Session.Memories().At(0);
    return !first || first->Shown;
}
