// SPDX-License-Identifier: GPL-3.0-or-later
#include "memories.h"

#include "core/numtext.h"
#include "core/readfile.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "core/referencevalues.h"
#include "core/sweepexport.h"
#include "filewrite.h"
#include "referencetrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

QString MemStr(const std::string& S) {
    return QString::fromStdString(S);
}

// An index is a few lines; anything larger is not one.
constexpr size_t kMaxMemoryIndexBytes = 64 * 1024;

QString MemoryIndexName() {
    return QString::fromUtf8(orvi::kIndexFileName.data(),
                             static_cast<qsizetype>(orvi::kIndexFileName.size()));
}

std::chrono::system_clock::time_point MemoryTime(const QDateTime& Date) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(Date.toSecsSinceEpoch()));
}

QDateTime MemoryNow() {
    // To the second, as the index keeps it.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

void TellMemorySigns(TMemories::TMemory& M) {
    M.Readings = orvi::SignReadings(std::span<const TVNAEntry>(M.Points));
    M.Told = M.Signs.size() == M.Readings.size() && !M.Readings.empty()
                 ? M.Signs
                 : orvi::TellSigns(M.Readings, orvi::TSignBasis::Uncalibrated);
}

} // namespace

TMemories::TMemories(TReferenceTrace& Reference, std::function<std::string()> CalibrationNote,
                     QObject* Parent)
    : QObject(Parent), FReference(Reference), FCalibrationNote(std::move(CalibrationNote)) {
    connect(&FReference, &TReferenceTrace::Changed, this, [this] {
        if (!FSettingReference) ReferenceChanged();
    });
}

int TMemories::FreeSlot() const {
    for (int s = 0; s < orvi::kMaxMemories; ++s)
        if (!FSlots[static_cast<size_t>(s)]) return s;
    return -1;
}

int TMemories::Count() const {
    return static_cast<int>(
        std::count_if(FSlots.begin(), FSlots.end(), [](const auto& M) { return M.has_value(); }));
}

void TMemories::Put(int Slot, TMemory Memory) {
    Memory.Rgb = orvi::kMemoryColors[static_cast<size_t>(Slot)];
    TellMemorySigns(Memory);
    if (Slot == 0) {
        FSettingReference = true;
        FReference.Keep(Memory.Points, Memory.Signs, Memory.Name);
        FSettingReference = false;
    }
    FSlots[static_cast<size_t>(Slot)] = std::move(Memory);
}

void TMemories::ReferenceChanged() {
    if (FReference.Empty()) {
        FSlots[0].reset();
    } else {
        TMemory m;
        m.Points = FReference.Points();
        m.Signs = FReference.Signs();
        m.Name = FReference.Name();
        m.Rgb = orvi::kMemoryColors[0];
        m.Date = MemoryNow();
        m.Calibration = MemStr(orvi::WithoutControls(FCalibrationNote()));
        // Hidden stays hidden when the reference is stored again.
        m.Shown = !FSlots[0] || FSlots[0]->Shown;
        TellMemorySigns(m);
        FSlots[0] = std::move(m);
    }
    // Told as the reference's change: memory 1 is the reference.
    Save(0);
}

TMemories::TOutcome TMemories::Store(const TVNAList& Points) {
    const int slot = FreeSlot();
    if (slot < 0)
        return {
            QStringLiteral("All %1 memories are taken: remove one first.").arg(orvi::kMaxMemories), {}, -1};
    if (Points.Count() == 0)
        return {QStringLiteral("There is no sweep on screen to store as a memory."), {}, -1};
    TMemory m;
    m.Points = orvi::CopyPoints(Points);
    if (m.Points.front().FFrequency > m.Points.back().FFrequency)
        std::reverse(m.Points.begin(), m.Points.end());
    m.Date = MemoryNow();
    m.Name = QStringLiteral("memory %1, %2")
                 .arg(slot + 1)
                 .arg(m.Date.toLocalTime().toString(QStringLiteral("HH:mm")));
    m.Calibration = MemStr(orvi::WithoutControls(FCalibrationNote()));
    Put(slot, std::move(m));
    const QString error = Save(slot);
    emit Changed();
    return {{}, error, slot};
}

TMemories::TOutcome TMemories::Open(const QString& Path) {
    const int slot = FreeSlot();
    if (slot < 0)
        return {
            QStringLiteral("All %1 memories are taken: remove one first.").arg(orvi::kMaxMemories), {}, -1};
    orvi::TReferenceRead read = orvi::ReadSweepFile(Path.toStdString());
    if (!read.Trace)
        return {QStringLiteral("\"%1\" was not opened as a memory.\n%2")
                    .arg(QDir::toNativeSeparators(Path), MemStr(read.Message)),
                {},
                -1};
    TMemory m;
    m.Points = std::move(read.Trace->Points);
    m.Signs = std::move(read.Trace->Signs);
    // A name the index can keep: the file's, cut to the length a name may have.
    m.Name = MemStr(orvi::UserNameOf(QFileInfo(Path).fileName().toStdString(), "memory"));
    m.Date = QFileInfo(Path).lastModified().toUTC();
    m.Date = QDateTime::fromSecsSinceEpoch(m.Date.toSecsSinceEpoch(), Qt::UTC);
    m.Calibration = QStringLiteral("from the file");
    Put(slot, std::move(m));
    QString warning = MemStr(read.Trace->Warning);
    const QString saved = Save(slot);
    if (!saved.isEmpty()) warning += (warning.isEmpty() ? QString() : QStringLiteral("\n")) + saved;
    emit Changed();
    return {{}, warning, slot};
}

QString TMemories::SaveTo(int Slot, const QString& Path) const {
    const std::optional<TMemory>& m = At(Slot);
    if (!m) return QStringLiteral("Memory %1 is empty.").arg(Slot + 1);
    const std::optional<orvi::TExportKind> kind = orvi::ExportKindOf(Path.toStdString());
    if (!kind) return QStringLiteral("The name's ending chooses the format: .s1p or .csv.");
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = MemoryTime(m->Date);
    info.Port = m->Name.toStdString();
    info.StartKHz = static_cast<int32_t>(m->Points.front().FFrequency * 1000.0);
    info.EndKHz = static_cast<int32_t>(m->Points.back().FFrequency * 1000.0);
    info.Steps = static_cast<int32_t>(m->Points.size());
    info.Calibration = m->Calibration.toStdString();
    if (!m->Signs.empty()) info.SignedAngles = orvi::TSignOrigin::File;
    const orvi::TExportText text = orvi::WriteSweep(*kind, info, m->Points, m->Signs);
    if (!text.Ok()) return MemStr(text.Message);
    return WriteWholeFile(Path, QByteArray::fromStdString(text.Text));
}

void TMemories::Remove(int Slot) {
    if (!At(Slot)) return;
    if (Slot == 0) {
        // Memory 1 is the reference: clearing it clears the reference, which Save follows.
        FReference.Clear();
        return;
    }
    FSlots[static_cast<size_t>(Slot)].reset();
    Save(Slot);
    emit Changed();
}

void TMemories::SetShown(int Slot, bool Shown) {
    std::optional<TMemory>& m = FSlots.at(static_cast<size_t>(Slot));
    if (!m || m->Shown == Shown) return;
    m->Shown = Shown;
    Save(-1);
    emit Changed();
}

QString TMemories::Rename(int Slot, const QString& Name) {
    std::optional<TMemory>& m = FSlots.at(static_cast<size_t>(Slot));
    if (!m) return QStringLiteral("Memory %1 is empty.").arg(Slot + 1);
    const std::string refusal = orvi::CheckUserName(Name.toStdString());
    if (!refusal.empty()) return QStringLiteral("\"%1\" can't name a memory: %2").arg(Name, MemStr(refusal));
    m->Name = Name;
    if (Slot == 0) {
        FSettingReference = true;
        FReference.Keep(m->Points, m->Signs, Name);
        FSettingReference = false;
    }
    Save(-1);
    emit Changed();
    return {};
}

QString TMemories::TextAt(int Slot, double FreqMHz) const {
    const std::optional<TMemory>& m = At(Slot);
    if (!m) return {};
    const std::optional<orvi::TReferenceValue> v = orvi::ReferenceAt(m->Points, FreqMHz);
    if (!v)
        return QStringLiteral("M%1 %2: does not reach %3 MHz")
            .arg(Slot + 1)
            .arg(m->Name, MemStr(orvi::FormatFixed(FreqMHz, 3)));
    return QStringLiteral("M%1 %2: SWR %3, |Z| %4 ohms")
        .arg(Slot + 1)
        .arg(m->Name, MemStr(orvi::FormatReadout(v->SWR, 2)), MemStr(orvi::FormatReadout(v->Z, 2)));
}

std::optional<TMemories::TDifference> TMemories::DifferenceAt(int Slot, const TVNAEntry& Live) const {
    const std::optional<TMemory>& m = At(Slot);
    if (!m) return std::nullopt;
    const std::optional<orvi::TReferenceValue> v = orvi::ReferenceAt(m->Points, Live.FFrequency);
    if (!v) return std::nullopt;
    // R.L. follows from the memory's SWR as the conversion derives it: -20 log10 |reflection|.
    const double gamma = (v->SWR - 1.0) / (v->SWR + 1.0);
    const double rl = gamma > 0.0 ? -20.0 * std::log10(gamma) : INFINITY;
    return TDifference{Live.FSWR - v->SWR, Live.FReturnLoss - rl};
}

QString TMemories::Save(int Slot) {
    if (FFolder.isEmpty()) return {};
    if (!QDir().mkpath(FFolder))
        return QStringLiteral("The folder \"%1\" can't be made.").arg(QDir::toNativeSeparators(FFolder));
    QString error;
    if (Slot >= 0) {
        const QString path = FFolder + QLatin1Char('/') + MemStr(orvi::MemoryFileName(Slot));
        if (At(Slot))
            error = SaveTo(Slot, path);
        else
            QFile::remove(path);
    }
    std::vector<orvi::TMemoryRecord> records;
    for (int s = 0; s < orvi::kMaxMemories; ++s) {
        const std::optional<TMemory>& m = At(s);
        if (!m) continue;
        records.push_back({s, m->Shown, m->Rgb, orvi::IsoDateTimeUtc(MemoryTime(m->Date)),
                           m->Calibration.toStdString(), m->Name.toStdString()});
    }
    const QString index = WriteWholeFile(FFolder + QLatin1Char('/') + MemoryIndexName(),
                                         QByteArray::fromStdString(orvi::WriteMemoryIndex(records)));
    return error.isEmpty() ? index : error;
}

QString TMemories::FolderBeside(const QString& SettingsFile) {
    return QFileInfo(SettingsFile).absolutePath() + QStringLiteral("/memories");
}

QString TMemories::Keep(const QString& Folder) {
    FFolder.clear();
    for (int s = 0; s < orvi::kMaxMemories; ++s)
        FSlots[static_cast<size_t>(s)].reset();
    QString problems;
    const QString indexPath = Folder + QLatin1Char('/') + MemoryIndexName();
    if (!Folder.isEmpty() && QFileInfo::exists(indexPath)) {
        const orvi::TFileRead file = orvi::ReadRegularFile(indexPath.toStdString(), kMaxMemoryIndexBytes);
        if (!file.Ok()) {
            problems = MemStr(file.Message);
        } else {
            const orvi::TMemoryIndexRead read = orvi::ReadMemoryIndex(file.Bytes);
            if (!read.Problems.empty())
                problems += QStringLiteral("The memories' index \"%1\": %2")
                                .arg(QDir::toNativeSeparators(indexPath), MemStr(read.Problems));
            for (const orvi::TMemoryRecord& r : read.Records) {
                const QString path = Folder + QLatin1Char('/') + MemStr(orvi::MemoryFileName(r.Slot));
                orvi::TReferenceRead sweep = orvi::ReadSweepFile(path.toStdString());
                if (!sweep.Trace) {
                    problems += QStringLiteral("Memory %1 was not read back.\n%2\n")
                                    .arg(r.Slot + 1)
                                    .arg(MemStr(sweep.Message));
                    continue;
                }
                TMemory m;
                m.Points = std::move(sweep.Trace->Points);
                m.Signs = std::move(sweep.Trace->Signs);
                m.Name = MemStr(r.Name);
                m.Date = QDateTime::fromString(MemStr(r.Date), Qt::ISODate).toUTC();
                m.Calibration = MemStr(r.Calibration);
                m.Shown = r.Shown;
                Put(r.Slot, std::move(m));
            }
        }
    }
    if (!FSlots[0] && !FReference.Empty()) ReferenceChanged();
    FFolder = Folder;
    emit Changed();
    return problems.trimmed();
}
