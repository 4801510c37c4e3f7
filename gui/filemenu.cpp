// SPDX-License-Identifier: GPL-3.0-or-later
#include "filemenu.h"

#include "dialogs.h"
#include "plotcaption.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* AddItem(QMenu* Menu, const char* Name, const QString& Text, QKeySequence::StandardKey Key) {
    QAction* action = Menu->addAction(Text);
    action->setObjectName(QString::fromLatin1(Name));
    if (Key != QKeySequence::UnknownKey) action->setShortcut(Key);
    return action;
}

} // namespace

TFileMenu::TFileMenu(QMenuBar& Bar, const TSession& Session, TRemembered& Remembered, const TDialogs& Dialogs,
                     TWindow Window, QObject* Parent)
    : QObject(Parent), FSession(Session), FDialogs(Dialogs), FWindow(std::move(Window)),
      FActions(new TFileActions(
          Remembered,
          [&Dialogs](const QString& Caption, const QString& Proposed, const QString& Filter) {
              return Dialogs.AskSaveFileName(Caption, Proposed, Filter);
          },
          [&Dialogs](const QString& Message) { Dialogs.Error(Message); }, this)) {
    QMenu* file = Bar.addMenu(QStringLiteral("&File"));
    file->setObjectName("menuFile");
    // A saved sweep shown as if just measured: read-outs, markers, export.
    QAction* openSweep = AddItem(file, "actOpenSweep", QStringLiteral("&Open sweep…"), QKeySequence::Open);
    connect(openSweep, &QAction::triggered, this, [this] {
        const QString path =
            FDialogs.AskOpenFileName(QStringLiteral("Open sweep"), TDialogs::kSavedSweepFilter);
        if (!path.isEmpty()) FWindow.OpenSweepFile(path);
    });
    QAction* exportSweep =
        AddItem(file, "actExportSweep", QStringLiteral("&Export sweep…"), QKeySequence::Save);
    QAction* savePlotImage =
        AddItem(file, "actSavePlotImage", QStringLiteral("Save plot &image…"), QKeySequence::UnknownKey);
    QAction* copyPlot = AddItem(file, "actCopyPlot", QStringLiteral("&Copy plot"), QKeySequence::Copy);
    file->addSeparator();
    // Off: a Touchstone file holds what the instrument read, unsigned angles.
    actToldSignTouchstone =
        AddItem(file, "actToldSignTouchstone", QStringLiteral("Write the told &sign in Touchstone exports"),
                QKeySequence::UnknownKey);
    actToldSignTouchstone->setCheckable(true);
    // Off: the picture is the plot as shown.
    actPlotCaption =
        AddItem(file, "actPlotCaption", QStringLiteral("Plot image with title, &date and markers"),
                QKeySequence::UnknownKey);
    actPlotCaption->setCheckable(true);
    QAction* title =
        AddItem(file, "actPlotTitle", QStringLiteral("Plot image &title…"), QKeySequence::UnknownKey);
    connect(title, &QAction::triggered, this, [this] {
        const std::optional<QString> typed = FDialogs.AskText(
            QStringLiteral("Plot image title"),
            QStringLiteral("The title above the saved and copied plot (empty: the sweep's source):"),
            FPlotTitle);
        if (!typed) return;
        FPlotTitle = typed->trimmed();
        actPlotCaption->setChecked(true);
    });
    file->addSeparator();
    QAction* remote =
        AddItem(file, "actRemoteControl", QStringLiteral("&Remote control…"), QKeySequence::UnknownKey);
    connect(remote, &QAction::triggered, this, [this] { FWindow.RemoteControl(); });
    file->addSeparator();
    QAction* quit = AddItem(file, "actQuit", QStringLiteral("&Quit"), QKeySequence::Quit);
    connect(exportSweep, &QAction::triggered, this, [this] { FActions->ExportSweep(Snapshot()); });
    connect(savePlotImage, &QAction::triggered, this, [this] { FActions->SavePlotImage(Snapshot()); });
    connect(copyPlot, &QAction::triggered, this, [this] { FActions->CopyPlot(Snapshot()); });
    connect(quit, &QAction::triggered, this, [this] { FWindow.Quit(); });
    // Nothing to export before the first sweep.
    const auto enable = [this, exportSweep, savePlotImage, copyPlot] {
        for (QAction* action : {exportSweep, savePlotImage, copyPlot})
            action->setEnabled(FSession.Measurement().DataAvailable());
    };
    enable();
    connect(&Session, &TSession::Changed, this, [enable](TSession::TChanges What) {
        if (What & TSession::chPoints) enable();
    });
}

TScreenSnapshot TFileMenu::Snapshot() const {
    if (!FSession.Measurement().DataAvailable()) return {};
    const bool signedAngles = actToldSignTouchstone->isChecked();
    QImage picture = FWindow.Picture();
    if (actPlotCaption->isChecked()) {
        const QString title =
            FPlotTitle.isEmpty() ? QStringLiteral("Orvi VNA: %1").arg(FSession.Source()) : FPlotTitle;
        picture = CaptionedPlot(
            picture, CaptionOf(FSession, title,
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    }
    return {[this, signedAngles](orvi::TExportKind Kind) {
                return FSession.ExportSweep(Kind, signedAngles, orvi::ExportTime());
            },
            picture};
}
