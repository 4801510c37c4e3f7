// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/cables.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

// The cable of the distance-to-fault view: the cable list, the user's own or the one built into the
// program, and the entry chosen from it, whose velocity factor and loss the view uses. The entries are
// the list's cables in its order, then one for the velocity factor as typed.
class TCableChoice {
public:
    // The user's list at Path, read as the band list is, when there is a file there; BuiltIn, the text
    // of the list built into the program, stands in for it when there is none or it can't be read.
    TCableChoice(const QString& Path, std::string_view BuiltIn);

    const std::vector<orvi::TCable>& Cables() const { return FList.Cables; }
    // Lines of the user's list that were left out, or why it was not read; empty when all is well.
    const QString& Issues() const { return FIssues; }

    // The entry to start with: the first cable of the default velocity factor, else the typed one.
    int FirstEntry() const;
    // The cable of an entry; none for the velocity factor as typed, or no entry.
    const orvi::TCable* CableOf(int Entry) const;
    // The entry in use; none (-1) before the first choice.
    void Choose(int Entry) { FChosen = Entry; }
    int Chosen() const { return FChosen; }
    const orvi::TCable* Cable() const { return CableOf(FChosen); }

    // The list's loss of Metres of the cable chosen at MHz, in dB: what the cable measured would lose by
    // the list. None for the velocity factor as typed, or at 0 MHz and below.
    std::optional<double> ListedLossDb(double Metres, double MHz) const;

private:
    orvi::TCableList FList;
    QString FIssues;
    int FChosen = -1;
};
