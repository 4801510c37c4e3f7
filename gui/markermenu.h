// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/curves.h"
#include "core/markers.h"

#include <QObject>
#include <QString>
#include <functional>

class QMenuBar;
class QWidget;
class TDialogs;
class TSession;

// The Markers menu: a marker put at a typed frequency, and the searches that move the marker placed
// last: the next or previous minimum or maximum of the chosen curve, X = 0 where the sign is told,
// a chosen SWR; a double click on a marker's row in the Values frame asks its frequency too. Every
// entry has a key, so that the markers are worked without the mouse too; the
// plot then takes the focus, and the arrow keys move the marker on from there.
class TMarkerMenu : public QObject {
    Q_OBJECT

public:
    // Values: the frame whose marker rows a double click asks a frequency for; FocusPlot: gives the
    // plot the focus; Notice: tells in the status line what a search did not find.
    TMarkerMenu(QMenuBar& Bar, TSession& Session, const TDialogs& Dialogs, QWidget& Values,
                std::function<void()> FocusPlot, std::function<void(const QString&)> Notice,
                QObject* Parent = nullptr);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void AskFrequency(int Which);
    void Search(orvi::TMarkerSearch Kind, bool Upward);
    void AskSwr();

    TSession& FSession;
    const TDialogs& FDialogs;
    std::function<void()> FFocusPlot;
    std::function<void(const QString&)> FNotice;
    TCurve FCurve = cvSWR;  // the curve searched for a minimum or maximum
    double FSwrLevel = 2.0; // the SWR searched for, as last asked
};
