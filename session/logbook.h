// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/storedsweeps.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// The antenna logbook: a folder per antenna under one root the user can back up, each with its
// sweeps as Touchstone files and a text index of their dates and notes (core/storedsweeps.h). An
// antenna's name is its folder's name encoded (FileStem): no name leads out of the root.
class TLogbook {
public:
    explicit TLogbook(const QString& Root) : FRoot(Root) {}
    // The logbook of the settings in SettingsFile: a folder beside it, backed up with it.
    static QString RootBeside(const QString& SettingsFile);
    const QString& Root() const { return FRoot; }

    // The antennas that have a log, by name, sorted.
    QStringList Antennas() const;

    // Adds the sweep in Touchstone (the text of an exported sweep) made at Date (ISO 8601 UTC) to
    // Antenna's log with Note, making the log when it has none.
    struct TAdded {
        QString Error; // nothing was added
        QString Path;  // the entry's file
    };
    TAdded Add(const QString& Antenna, const QString& Note, const std::string& Touchstone,
               const std::string& Date) const;

    struct TEntry {
        orvi::TLogRecord Record;
        QString Path;
        orvi::TLogFigures Figures;
        QString Problem; // its file was not read: no figures
    };
    struct TLog {
        std::vector<TEntry> Entries; // in the order they were added
        QString Problems;            // what was wrong with the index, or empty
    };
    // Antenna's log, each entry's figures worked out from its file.
    TLog Read(const QString& Antenna) const;

    // The folder of Antenna's log; empty for a name that can't be one.
    QString FolderOf(const QString& Antenna) const;

private:
    // The index's records as they stand, or the message of an index that can't be read.
    bool ReadIndex(const QString& Folder, std::vector<orvi::TLogRecord>& Records, QString& Problems) const;

    QString FRoot;
};
