// SPDX-License-Identifier: GPL-3.0-or-later
#include "cablechoice.h"

#include "core/dtf.h"
#include "core/readfile.h"

#include <QDir>
#include <QFileInfo>
#include <cstddef>

TCableChoice::TCableChoice(const QString& Path, std::string_view BuiltIn) {
    if (!Path.isEmpty() && QFileInfo::exists(Path)) {
        const orvi::TFileRead read = orvi::ReadRegularFile(Path.toStdString(), orvi::kMaxCableFileBytes);
        if (read.Ok()) {
            FList = orvi::ReadCableList(read.Bytes);
            FIssues = QString::fromStdString(
                orvi::CableIssuesText(FList.Issues, QDir::toNativeSeparators(Path).toStdString()));
            return;
        }
        FIssues = QString::fromStdString(read.Message) + QStringLiteral(" The built-in cable list is used.");
    }
    FList = orvi::ReadCableList(BuiltIn);
}

int TCableChoice::FirstEntry() const {
    for (size_t i = 0; i < FList.Cables.size(); ++i)
        if (FList.Cables[i].VelocityFactor == orvi::kDefaultVelocityFactor) return static_cast<int>(i);
    return static_cast<int>(FList.Cables.size());
}

const orvi::TCable* TCableChoice::CableOf(int Entry) const {
    if (Entry < 0 || static_cast<size_t>(Entry) >= FList.Cables.size()) return nullptr;
    return &FList.Cables[static_cast<size_t>(Entry)];
}

std::optional<double> TCableChoice::ListedLossDb(double Metres, double MHz) const {
    const orvi::TCable* cable = Cable();
    if (!cable || !(MHz > 0.0)) return std::nullopt;
    return orvi::CableLossDbPer100m(*cable, MHz) * Metres / 100.0;
}
