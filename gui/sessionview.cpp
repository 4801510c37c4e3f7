// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionview.h"

TSessionView::TSessionView(TSession& Session, QWidget* Parent) : QWidget(Parent), FSession(Session) {
    connect(&FSession, &TSession::Changed, this, [this](TSession::TChanges What) {
        if (isVisible())
            SessionChanged(What);
        else
            FMissed |= What;
    });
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
