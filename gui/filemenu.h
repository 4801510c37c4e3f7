// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fileactions.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class TDialogs;
class TRemembered;
class TSession;

// The File menu: a saved sweep opened as the sweep on screen, the sweep on screen exported, the plot
// saved or copied (on request with a title, the date and the markers' values), and Quit; what there
// is to export follows the session.
class TFileMenu : public QObject {
    Q_OBJECT

public:
    // What the menu asks of the window it sits in.
    struct TWindow {
        std::function<QImage()> Picture;                        // the plot with its markers
        std::function<void(const QString& Path)> OpenSweepFile; // shows the file's sweep
        std::function<void()> Quit;
        std::function<void()> RemoteControl; // File > Remote control…
    };

    TFileMenu(QMenuBar& Bar, const TSession& Session, TRemembered& Remembered, const TDialogs& Dialogs,
              TWindow Window, QObject* Parent = nullptr);

private:
    // The sweep on screen and its picture, as the actions take them.
    TScreenSnapshot Snapshot() const;

    const TSession& FSession;
    const TDialogs& FDialogs;
    TWindow FWindow;
    TFileActions* FActions;
    QAction* actToldSignTouchstone;
    QAction* actPlotCaption;
    QString FPlotTitle; // the plot image's title; empty: the sweep's source
};
