// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolviews.h"

#include "dialogs.h"
#include "dtfview.h"
#include "matchview.h"
#include "smithview.h"
#include "tuneview.h"

#include <QAction>
#include <QMenu>

TToolViews::TToolViews(QWidget& Window, TSession& Session, const TDialogs& Dialogs, QString CableList,
                       TMatchOverlay& Overlay)
    : QObject(&Window), FWindow(Window), FSession(Session), FDialogs(Dialogs),
      FCableList(std::move(CableList)), FOverlay(Overlay) {}

void TToolViews::ShowMatch() {
    Show(FMatch, [this] { return new TMatchView(FSession, FOverlay, &FWindow); });
}

void TToolViews::AddTo(QMenu& View) {
    QAction* smith = View.addAction(QStringLiteral("&Smith chart"), this, [this] {
        Show(FSmith, [this] { return new TSmithView(FSession, FOverlay, &FWindow); });
    });
    smith->setObjectName("actSmithChart");
    smith->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* tune = View.addAction(QStringLiteral("&Tune"), this, [this] {
        Show(FTune, [this] { return new TTuneView(FSession, &FWindow); });
    });
    tune->setObjectName("actTune");
    tune->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    View.addAction(QStringLiteral("&Distance to fault"), this,
                   [this] {
                       Show(FDtf, [this] {
                           auto* view = new TDtfView(FSession, FCableList, &FWindow);
                           if (!view->CableIssues().isEmpty()) FDialogs.Warning(view->CableIssues());
                           return view;
                       });
                   })
        ->setObjectName("actDistanceToFault");
}

template <typename TView, typename TMake> void TToolViews::Show(TView*& View, TMake Make) {
    if (!View) {
        View = Make();
        View->setWindowFlag(Qt::Tool);
        connect(View, &TSessionView::Refused, this,
                [this](const QString& Message) { FDialogs.Error(Message); });
    }
    View->show();
    View->raise();
    View->activateWindow();
}
