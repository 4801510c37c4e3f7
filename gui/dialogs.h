// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/feedpoint.h"
#include "core/reactancesign.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// What the feed-line dialog gives: cancelled, or the line to take off (none: the sweep at the port).
struct TFeedLineAnswer {
    bool Accepted = false;
    std::optional<orvi::TFeedLine> Line;
};

// Every box and file dialog the window and its menus show, each with a hook that tests set to answer
// it in place of the modal dialog. Messages are shown as plain text: they carry paths and names from
// outside.
class TDialogs {
public:
    explicit TDialogs(QWidget& Parent) : FParent(Parent) {}

    // The file types a saved sweep is read from, as a reference or as the sweep on screen.
    static const QString kSavedSweepFilter;

    // An error box; the hook gets the message text.
    static std::function<void(const QString&)> ErrorBoxHook;
    // The boxes that tell something without refusing it (a value that was changed to be shown, lines
    // left out of the band list, a calibration standard taken).
    static std::function<void(const QString&)> WarningBoxHook;
    // The dialog that picks a file to open (a reference, a saved sweep, a calibration); the hook gets
    // the dialog's title and gives the chosen path, empty for none.
    static std::function<QString(const QString&)> OpenFileNameHook;
    // Every save dialog: the hook gets the caption, the proposed path and the file types, and returns
    // the chosen path (empty: cancelled).
    static std::function<QString(const QString& Caption, const QString& Proposed, const QString& Filter)>
        SaveFileNameHook;
    // The About box and Help > Mouse and keys; each gets the box's text.
    static std::function<void(const QString&)> AboutBoxHook;
    static std::function<void(const QString&)> MouseAndKeysBoxHook;
    // The box that asks to connect a calibration standard: it gets the box's text and answers true
    // for Measure, false for Cancel.
    static std::function<bool(const QString&)> StandardPromptHook;
    // The dialogs that ask for the part of the sign probe: they get the instructions and give the
    // part, none for Cancel.
    static std::function<std::optional<orvi::TProbe>(const QString&)> ProbePromptHook;
    // The dialog that asks for a number as text (a marker's frequency, an SWR to search for): the
    // hook gets the prompt and gives the text typed, none for Cancel.
    static std::function<std::optional<QString>(const QString&)> TextPromptHook;
    // The dialog that asks for the feed line to take off: it gets the cable list and the line taken off
    // now, and gives the answer.
    static std::function<TFeedLineAnswer(const std::vector<orvi::TCable>&,
                                         const std::optional<orvi::TFeedLine>&)>
        FeedLinePromptHook;
    // File > Remote control…: gets the prompt and the text it starts with, gives the text entered,
    // none for Cancel.
    static std::function<std::optional<QString>(const QString& Prompt, const QString& Current)>
        ListenPromptHook;

    void Error(const QString& Message) const;
    void Warning(const QString& Message) const;
    // Tells how something went (through the warning box's hook in tests).
    void Info(const QString& Message) const;
    void About(const QString& Text) const;
    void MouseAndKeys(const QString& Text) const;
    // Empty when cancelled.
    QString AskOpenFileName(const QString& Caption, const QString& Filter) const;
    QString AskSaveFileName(const QString& Caption, const QString& Proposed, const QString& Filter) const;
    // True when the user pressed Measure.
    bool AskStandardConnected(const QString& Title, const QString& Prompt) const;
    std::optional<orvi::TProbe> AskProbe(const QString& Instructions) const;
    // None when cancelled.
    std::optional<QString> AskText(const QString& Title, const QString& Prompt,
                                   const QString& Proposed) const;
    // A cable of the list or a line given by its figures, its length and the tolerances of its figures
    // ("cbFeedCable", "eFeedMetres", "eFeedVF", "eFeedLoss", "eFeedVFTolerance", "eFeedLossTolerance").
    // A figure that is no number is NaN: the line's check refuses it.
    TFeedLineAnswer AskFeedLine(const std::vector<orvi::TCable>& Cables,
                                const std::optional<orvi::TFeedLine>& Current) const;
    // Where to serve remote control at ("[ADDRESS:]PORT", empty: not at all); none for Cancel.
    std::optional<QString> AskListen(const QString& Prompt, const QString& Current) const;

private:
    // The box that asks for one line of text, proposing Proposed; none when cancelled.
    std::optional<QString> TextBox(const QString& Title, const QString& Prompt,
                                   const QString& Proposed) const;
    QWidget& FParent;
};
