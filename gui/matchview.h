// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/matching.h"
#include "sessionview.h"

#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TMatchOverlay;

// Trace > Match at marker: the two-part L-networks that match the load at marker 1 to the impedance
// typed (50 ohms at first), as core/matching designs them: for the told sign of X there, or for both
// signs, labelled, with the advice to tell it. Each row: the sign assumed, the part next to the load
// and the one after it with exact values, the SWR they give, the nearest E12 and E24 parts and their
// SWR, the SWR with inductors of kInductorQ and their loss, and the band about the marker where the
// network keeps the sweep's SWR at most kMatchBandSwr. With the box ticked, the chosen row's network
// is shown over the sweep: its SWR on the plot, the sweep through it and its path on the Smith chart.
//
// Its children: the line "lblMatchPoint", the edit "eMatchZ0" (ohms; Enter or leaving it takes it),
// the table "tblMatch", the line "lblMatchAdvice" and the box "cbMatchShow".
class TMatchView : public TSessionView {
    Q_OBJECT

public:
    TMatchView(TSession& Session, TMatchOverlay& Overlay, QWidget* Parent = nullptr);

    // The designs the table lists, none without a point at marker 1.
    const std::optional<orvi::TMatchAt>& Match() const { return FMatch; }

protected:
    void SessionChanged(TSession::TChanges What) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Redesign();
    void SystemOhmsEntered();
    // The chosen row's network over the sweep while the box is ticked and the view shown; else none.
    void ShowChosen();

    TMatchOverlay& FOverlay;
    double FSystemOhms = orvi::kDefaultSystemOhms;
    std::optional<orvi::TMatchAt> FMatch;

    QLabel* lblMatchPoint;
    QLineEdit* eMatchZ0;
    QTableWidget* tblMatch;
    QLabel* lblMatchAdvice;
    QCheckBox* cbMatchShow;
};
