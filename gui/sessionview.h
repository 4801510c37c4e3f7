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

signals:
    // Something the user asked of the session was refused: the window says why.
    void Refused(const QString& Message);

protected:
    TSession& Session() const { return FSession; }
    // Brings the view up to date with What; called while it is shown, and when it is shown after
    // changes it missed.
    virtual void SessionChanged(TSession::TChanges What) = 0;
    void showEvent(QShowEvent* Event) override;

private:
    TSession& FSession;
    TSession::TChanges FMissed = 0;
};
