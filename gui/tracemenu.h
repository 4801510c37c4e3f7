// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMenuBar;
class TDialogs;
class TMemoriesView;
class TSession;

// The Trace menu: the reference trace stored from the screen, opened from a file or cleared, the sweep
// on screen stored as a memory and the memories' window, the sign probe armed, the matching network at
// marker 1 designed, the feed line taken off, and the running average chosen; each on the session.
class TTraceMenu : public QObject {
    Q_OBJECT

public:
    // Notice: tells the user how it went in the status line; ShowMatch shows the match view. CableList:
    // where the user's own cable list lies.
    TTraceMenu(QMenuBar& Bar, TSession& Session, const TDialogs& Dialogs,
               std::function<void(const QString&)> Notice, const std::function<void()>& ShowMatch,
               QString CableList, QObject* Parent = nullptr);

    // Reads the file as the reference; a refused file leaves the reference as it was.
    void OpenReferenceFile(const QString& Path);
    // Shows the memories' window, made when first asked for.
    TMemoriesView& ShowMemories();

private:
    void StoreReference();
    void OpenReference();
    void ClearReference();
    void StoreMemory();
    // Asks for the part of the sign probe and keeps the sweep on screen for it.
    void ProbeSign();
    // Asks for the feed line to take off, a cable of the list or a line given by its figures.
    void AskFeedLine();

    TSession& FSession;
    const TDialogs& FDialogs;
    std::function<void(const QString&)> FNotice;
    QWidget* FWindow;
    TMemoriesView* FMemories = nullptr;
    QString FCableList;
};
