// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preferences.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <vector>

// The remembered values in a settings file, every one checked through core's preference table on the
// way in. Each Save writes the file at once, so that a crash loses nothing. What goes wrong is reported,
// for the window to show once: values set back to their defaults, a file that is not used, a failed
// write.
class TSettingsStore {
public:
    // The user's settings file: organisation "Orvi", application "orvivna", in the user's
    // configuration folder ($XDG_CONFIG_HOME, default ~/.config, on Linux: Orvi/orvivna.conf).
    static QString UserFile();

    // A file that is no regular file (a FIFO, a device, a directory, or a link to one) or is larger
    // than the cap is not opened at all: nothing is read from it or written to it.
    explicit TSettingsStore(const QString& FileName);
    ~TSettingsStore();

    // Every remembered value; one missing gives its default, one that fails its check too (and is
    // listed by Ignored and IgnoredText).
    orvi::TPreferences Load();
    const std::vector<orvi::TIgnoredPreference>& Ignored() const { return FIgnored; }
    // After Load: the values set back to their defaults, each with its key, the stored text (shortened)
    // and why; empty when there were none.
    QString IgnoredText() const;

    // Why the file is not used, naming it: then Load gives the defaults and Save keeps nothing. Empty
    // when it is used.
    QString FileProblem() const { return FProblem; }

    // Stores the fields' values from Prefs and writes the file once. The result is empty, or the
    // message that the change is lost, with the path and the system's reason.
    QString Save(const orvi::TPreferences& Prefs, std::initializer_list<orvi::TPrefField> Fields);

    QString FileName() const { return FFileName; }

private:
    QString FFileName;
    bool FUsed = false;
    // What the file holds, as read at the start and changed since; the file is written from it.
    QMap<QString, QVariant> FValues;
    QString FProblem;
    std::vector<orvi::TIgnoredPreference> FIgnored;
};
