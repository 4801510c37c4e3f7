// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/storedsweeps.h"
#include "core/vnalist.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class TReferenceTrace;

// The memories: up to kMaxMemories sweeps kept beside the live one, each with a name, a colour, its
// date and whether it was corrected, shown or hidden. Memory 1 is the reference trace: storing the
// reference stores memory 1, and memory 1 is drawn and read as the reference. Kept between runs in a
// folder as Touchstone files with an index (core/storedsweeps.h), when given one.
class TMemories : public QObject {
    Q_OBJECT

public:
    struct TMemory {
        std::vector<TVNAEntry> Points;      // ascending in frequency
        std::vector<orvi::TToldSign> Signs; // its file's own, one per point; empty when none
        QString Name;
        uint32_t Rgb = 0;
        QDateTime Date; // UTC
        QString Calibration;
        bool Shown = true;
        // Its sign readings and their told signs (its file's own, or told from its own turning as the
        // reference's are), worked out once when it is stored, for the Smith chart.
        std::vector<orvi::TSignReading> Readings;
        std::vector<orvi::TToldSign> Told;
    };
    // What an action has to tell: an Error means nothing changed.
    struct TOutcome {
        QString Error;
        QString Warning;
        int Slot = -1; // the memory it touched
    };
    // A difference of the live sweep against a memory at one frequency: live minus memory.
    struct TDifference {
        double SWR = 0.0;
        double RL = 0.0; // dB
    };

    // CalibrationNote: what the sweep on screen is, corrected or not, as the export head says it.
    TMemories(TReferenceTrace& Reference, std::function<std::string()> CalibrationNote,
              QObject* Parent = nullptr);

    // Keeps the memories in Folder from now on, after reading what it holds (replacing the memories
    // at hand); what was wrong with its files, or empty. An empty Folder keeps nothing.
    QString Keep(const QString& Folder);
    // The memories of the settings in SettingsFile: a folder beside it.
    static QString FolderBeside(const QString& SettingsFile);
    const QString& Folder() const { return FFolder; }

    const std::optional<TMemory>& At(int Slot) const { return FSlots.at(static_cast<size_t>(Slot)); }
    // The first free memory; -1 when all are taken.
    int FreeSlot() const;
    int Count() const;

    // Keeps these points (the sweep on screen) as the first free memory.
    TOutcome Store(const TVNAList& Points);
    // Reads a saved sweep into the first free memory.
    TOutcome Open(const QString& Path);
    // Writes memory Slot to Path, Touchstone or CSV as its name ends; the error, or empty.
    QString SaveTo(int Slot, const QString& Path) const;
    void Remove(int Slot);
    void SetShown(int Slot, bool Shown);
    // The refusal of a name (empty, too long, a control character), or empty once renamed.
    QString Rename(int Slot, const QString& Name);

    // The memory's SWR and |Z| at a frequency, as one line: "M2 antenna: SWR 1.42, |Z| 48.10 ohms".
    QString TextAt(int Slot, double FreqMHz) const;
    // Live minus memory at Live's frequency; none where the memory does not reach.
    std::optional<TDifference> DifferenceAt(int Slot, const TVNAEntry& Live) const;

signals:
    // A memory changed; memory 1 following the reference is told as the reference's change only.
    void Changed();

private:
    void Put(int Slot, TMemory Memory);
    // The reference changed on its own (Ctrl+R, opened, cleared): memory 1 follows it.
    void ReferenceChanged();
    // Writes memory Slot's file (or removes it) and the index; the error, or empty.
    QString Save(int Slot);

    TReferenceTrace& FReference;
    std::function<std::string()> FCalibrationNote;
    std::array<std::optional<TMemory>, orvi::kMaxMemories> FSlots;
    QString FFolder;
    bool FSettingReference = false;
};
