// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolviews.h"

#include "core/preferences.h"
#include "dialogs.h"
#include "dtfview.h"
#include "guides.h"
#include "matchview.h"
#include "smithview.h"
#include "tuneview.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QWindow>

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

namespace {

// The view wholly inside the free area of the main window's screen, frame and all: no larger than
// that area and moved onto it, first over the main window's centre.
void PlaceOnScreen(QWidget& View, const QWidget& Window, bool First) {
    const QScreen* screen = Window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame the window system adds, as far as it is known once the window exists.
    View.winId();
    const QSize frame = View.frameGeometry().size() - View.size();
    const QPoint inset = View.geometry().topLeft() - View.frameGeometry().topLeft();
    const QSize room = area.size() - frame;
    // A view never resized takes the size its layout asks for, as show() would give it.
    const QSize asked = View.testAttribute(Qt::WA_Resized) ? View.size() : View.sizeHint();
    // No smaller than its controls need where the room allows: below that it scrolls.
    View.setMinimumSize(View.minimumSizeHint().boundedTo(room));
    const QSize wanted = asked.expandedTo(View.minimumSizeHint()).boundedTo(room);
    QPoint corner = View.frameGeometry().topLeft();
    if (First)
        corner = Window.frameGeometry().center() -
                 QPoint((wanted.width() + frame.width()) / 2, (wanted.height() + frame.height()) / 2);
    const orvi::TWindowGeometry placed = orvi::PlaceInside(
        {corner.x(), corner.y(), wanted.width() + frame.width(), wanted.height() + frame.height()},
        {area.x(), area.y(), area.width(), area.height()});
    View.setGeometry(placed.Left + inset.x(), placed.Top + inset.y(), placed.Width - frame.width(),
                     placed.Height - frame.height());
}

} // namespace

void ShowToolWindow(QWidget& View, const QWidget& Window, bool First) {
    if (First) {
        View.setWindowFlag(Qt::Tool);
        TGuides::DescribeControls(View);
    }
    PlaceOnScreen(View, Window, First);
    View.show();
    View.raise();
    View.activateWindow();
}

template <typename TView, typename TMake> void TToolViews::Show(TView*& View, TMake Make) {
    const bool first = !View;
    if (first) {
        View = Make();
        connect(View, &TSessionView::Refused, this,
                [this](const QString& Message) { FDialogs.Error(Message); });
    }
    ShowToolWindow(*View, FWindow, first);
}
