// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;
class TDialogs;
class TDtfView;
class TSessionView;
class TSession;
class TSmithView;
class TTuneView;

// The tool windows beside the main window: the Smith chart, Tune and distance to fault, each made
// when first asked for in the View menu, a view of the session.
class TToolViews : public QObject {
    Q_OBJECT

public:
    // CableList: where the user's own cable list lies.
    TToolViews(QWidget& Window, TSession& Session, const TDialogs& Dialogs, QString CableList);

    // Adds View > Smith chart, Tune and Distance to fault.
    void AddTo(QMenu& View);

private:
    // Shows the view, made by Make when first asked for, as a tool window of the main one.
    template <typename TView, typename TMake> void Show(TView*& View, TMake Make);

    QWidget& FWindow;
    TSession& FSession;
    const TDialogs& FDialogs;
    QString FCableList;
    TSmithView* FSmith = nullptr;
    TTuneView* FTune = nullptr;
    TDtfView* FDtf = nullptr;
};
