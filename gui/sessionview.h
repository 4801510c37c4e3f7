// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plotrenderer.h"
#include "session/session.h"

#include <QWidget>

// The markers and the lowest SWR of the sweep on screen, as point indexes.
TMarkerLines MarkerLinesOf(const TSession& Session);
// The reference is drawn: memory 1 is not hidden.
bool ReferenceShown(const TSession& Session);

// A tool window that shows the session: told what changed while it is shown; while it is hidden it
// does no work, gathers what it missed, and catches up when it is shown again.
class TSessionView : public QWidget {
    Q_OBJECT

public:
    explicit TSessionView(TSession& Session, QWidget* Parent = nullptr);

    // The sizes its controls ask for and need; the window is kept no smaller than they need where its
    // screen has the room (gui/toolviews), and scrolls on a smaller screen.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Something the user asked of the session was refused: the window says why.
    void Refused(const QString& Message);

protected:
    TSession& Session() const { return FSession; }
    // Where the view lays out its controls: it scrolls when the window is smaller than they need, so
    // that on a small screen every control can still be reached.
    QWidget* Body() const { return FBody; }
    // Grows the window, while it is shown, to the height its controls need at its width, as far as its
    // screen's free area goes (the rest scrolls), and keeps it on that area.
    void GrowToShow();
    // Brings the view up to date with What; called while it is shown, and when it is shown after
    // changes it missed.
    virtual void SessionChanged(TSession::TChanges What) = 0;
    void showEvent(QShowEvent* Event) override;

private:
    TSession& FSession;
    QWidget* FBody;
    TSession::TChanges FMissed = 0;
};
