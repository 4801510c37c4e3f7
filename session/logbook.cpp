// SPDX-License-Identifier: GPL-3.0-or-later
#include "logbook.h"

#include "core/readfile.h"
#include "core/reference.h"
#include "filewrite.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString LogStr(const std::string& S) {
    return QString::fromStdString(S);
}

// An index of years of weekly sweeps stays well below this.
constexpr size_t kMaxLogIndexBytes = 4 * 1024 * 1024;

QString LogIndexName() {
    return QString::fromUtf8(orvi::kIndexFileName.data(),
                             static_cast<qsizetype>(orvi::kIndexFileName.size()));
}

} // namespace

QString TLogbook::RootBeside(const QString& SettingsFile) {
    return QFileInfo(SettingsFile).absolutePath() + QStringLiteral("/logbook");
}

QStringList TLogbook::Antennas() const {
    QStringList names;
    const QStringList folders = QDir(FRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders)
        if (const std::optional<std::string> name = orvi::NameOfStem(folder.toStdString());
            name && QFileInfo::exists(FRoot + QLatin1Char('/') + folder + QLatin1Char('/') + LogIndexName()))
            names << LogStr(*name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString TLogbook::FolderOf(const QString& Antenna) const {
    if (!orvi::CheckUserName(Antenna.toStdString()).empty()) return {};
    return FRoot + QLatin1Char('/') + LogStr(orvi::FileStem(Antenna.toStdString()));
}

bool TLogbook::ReadIndex(const QString& Folder, std::vector<orvi::TLogRecord>& Records,
                         QString& Problems) const {
    const QString path = Folder + QLatin1Char('/') + LogIndexName();
    if (!QFileInfo::exists(path)) return true;
    const orvi::TFileRead file = orvi::ReadRegularFile(path.toStdString(), kMaxLogIndexBytes);
    if (!file.Ok()) {
        Problems = LogStr(file.Message);
        return false;
    }
    orvi::TLogIndexRead read = orvi::ReadLogIndex(file.Bytes);
    if (!read.Problems.empty())
        Problems = QStringLiteral("The log's index \"%1\": %2")
                       .arg(QDir::toNativeSeparators(path), LogStr(read.Problems).trimmed());
    // Without its head it is no index of ours: it is left as it is.
    if (!read.Head) return false;
    Records = std::move(read.Records);
    return true;
}

TLogbook::TAdded TLogbook::Add(const QString& Antenna, const QString& Note, const std::string& Touchstone,
                               const std::string& Date) const {
    if (const std::string refusal = orvi::CheckUserName(Antenna.toStdString()); !refusal.empty())
        return {QStringLiteral("\"%1\" can't name a log: %2").arg(Antenna, LogStr(refusal)), {}};
    if (const std::string refusal = orvi::CheckNote(Note.toStdString()); !refusal.empty())
        return {QStringLiteral("The note can't be kept: %1").arg(LogStr(refusal)), {}};
    const QString folder = FolderOf(Antenna);
    if (!QDir().mkpath(folder))
        return {QStringLiteral("The folder \"%1\" can't be made.").arg(QDir::toNativeSeparators(folder)), {}};
    std::vector<orvi::TLogRecord> records;
    QString problems;
    if (!ReadIndex(folder, records, problems))
        return {QStringLiteral("Nothing was added to the log of %1.\n%2").arg(Antenna, problems), {}};
    const std::string file = orvi::LogFileName(Date, records);
    const QString path = folder + QLatin1Char('/') + LogStr(file);
    if (const QString error = WriteWholeFile(path, QByteArray::fromStdString(Touchstone)); !error.isEmpty())
        return {error, {}};
    records.push_back({Date, file, Note.toStdString()});
    if (const QString error = WriteWholeFile(folder + QLatin1Char('/') + LogIndexName(),
                                             QByteArray::fromStdString(orvi::WriteLogIndex(records)));
        !error.isEmpty()) {
        QFile::remove(path);
        return {error, {}};
    }
    return {{}, path};
}

TLogbook::TLog TLogbook::Read(const QString& Antenna) const {
    TLog log;
    const QString folder = FolderOf(Antenna);
    if (folder.isEmpty()) return log;
    std::vector<orvi::TLogRecord> records;
    ReadIndex(folder, records, log.Problems);
    for (orvi::TLogRecord& r : records) {
        TEntry e;
        e.Path = folder + QLatin1Char('/') + LogStr(r.File);
        const orvi::TReferenceRead sweep = orvi::ReadSweepFile(e.Path.toStdString());
        if (sweep.Trace)
            e.Figures = orvi::LogFigures(sweep.Trace->Points);
        else
            e.Problem = LogStr(sweep.Message);
        e.Record = std::move(r);
        log.Entries.push_back(std::move(e));
    }
    return log;
}
