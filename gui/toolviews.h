// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;
class TDialogs;
class TDtfView;
class TMatchOverlay;
class TMatchView;
class TSessionView;
class TSession;
class TSmithView;
class TTuneView;

// Shows View as a tool window of Window: on its First showing made one and its controls described for
// screen readers; each time placed wholly on Window's screen, raised and made the active window.
void ShowToolWindow(QWidget& View, const QWidget& Window, bool First);

// The tool windows beside the main window: the Smith chart, Tune and distance to fault, each made
// when first asked for in the View menu, and Match at marker from the Trace menu; each a view of the
// session.
class TToolViews : public QObject {
    Q_OBJECT

public:
    // CableList: where the user's own cable list lies; Overlay: the matching network shown over the
    // sweep, which the match view chooses and the Smith chart draws.
    TToolViews(QWidget& Window, TSession& Session, const TDialogs& Dialogs, QString CableList,
               TMatchOverlay& Overlay);

    // Adds View > Smith chart, Tune and Distance to fault.
    void AddTo(QMenu& View);
    // Shows the match view (Trace > Match at marker).
    void ShowMatch();

private:
    // Shows the view, made by Make when first asked for, as a tool window of the main one.
    template <typename TView, typename TMake> void Show(TView*& View, TMake Make);

    QWidget& FWindow;
    TSession& FSession;
    const TDialogs& FDialogs;
    QString FCableList;
    TMatchOverlay& FOverlay;
    TSmithView* FSmith = nullptr;
    TTuneView* FTune = nullptr;
    TDtfView* FDtf = nullptr;
    TMatchView* FMatch = nullptr;
};
