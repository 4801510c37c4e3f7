// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class TSession;

// What a plot image carries beside the plot when asked to: a title, the date, and a line of values
// per marker (the lowest SWR, marker 1, marker 2, those that are set).
struct TPlotCaption {
    QString Title;
    QString Date;
    QStringList Lines;
};

// The caption of the session's sweep on screen, dated When ("2027-01-04 04:20").
TPlotCaption CaptionOf(const TSession& Session, const QString& Title, const QString& When);

// The plot with the title and date in a band above it and the lines below, in the plot's own colours
// and pixel ratio, the plot itself unchanged between them. The PNG text chunks "Title", "Creation
// Time" and "Description" (the lines) carry the same texts.
QImage CaptionedPlot(const QImage& Plot, const TPlotCaption& Caption);
