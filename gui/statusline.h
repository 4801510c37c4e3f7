// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;
class TSession;

// The sweep status right of Zoom: the progress of the reply in flight and one line of text, which
// says what the run and the session are doing, with a notice kept before it.
class TStatusLine : public QObject {
    Q_OBJECT

public:
    // The bar and the label are made in Parent, at the window's design places.
    TStatusLine(QWidget& Parent, const TSession& Session);

    QProgressBar* Progress() const { return pbSweep; }
    QLabel* Label() const { return lblStatus; }
    // The whole text; the label may show it shortened.
    const QString& Text() const { return FText; }

    void Show(const QString& Text);
    // A notice that stays before what else the line says until a run starts, or another notice.
    void Notice(const QString& Text);
    // The run's progress and state, while it runs.
    void Update();
    // Text with what the line says of the sweep on screen after it: its points above full reflection,
    // and the feed line taken off.
    QString WithSweepNotes(const QString& Text) const;
    // What is said of remote control after all else ("Served at 127.0.0.1:5025 to 1 client"); empty:
    // nothing.
    void SetServed(const QString& Text);
    // A run starts: the notice has been read.
    void ClearNotice() { FNotice.clear(); }

private:
    const TSession& FSession;
    QProgressBar* pbSweep;
    QLabel* lblStatus;
    QString FText;
    QString FShown; // FText without what is said of remote control
    QString FNotice;
    QString FServed;
};
