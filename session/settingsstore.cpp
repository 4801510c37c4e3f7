// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include "core/readfile.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <optional>
#include <string>

namespace {

QString KeyText(std::string_view Key) {
    return QString::fromLatin1(Key.data(), static_cast<qsizetype>(Key.size()));
}

} // namespace

QString TSettingsStore::UserFile() {
#ifdef Q_OS_WIN
    // A file, not the registry that the native format would take.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvi"),
                     QStringLiteral("orvivna"))
        .fileName();
#else
    // The place QSettings takes for the native format, found without making a QSettings for it: that
    // would read the file at once, and hang on a FIFO there.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvi/orvivna.conf");
#endif
}

TSettingsStore::TSettingsStore(const QString& FileName) : FFileName(FileName) {
    // QSettings reads the file as it is made: a FIFO without a writer would hang it, a device or a
    // huge file would fill the memory.
    const std::string problem = orvi::FileProblem(FileName.toStdString(), orvi::kMaxSettingsFileBytes);
    if (!problem.empty()) {
        FProblem = QStringLiteral("The settings file '%1' is not used: %2. The start values are used, and "
                                  "changes are not remembered.")
                       .arg(FileName, QString::fromStdString(problem));
        return;
    }
    FSettings = std::make_unique<QSettings>(FileName, QSettings::IniFormat);
}

TSettingsStore::~TSettingsStore() = default;

orvi::TPreferences TSettingsStore::Load() {
    FIgnored.clear();
    return orvi::LoadPreferences(
        [this](std::string_view Key) -> std::optional<std::string> {
            const QString key = KeyText(Key);
            if (!FSettings || !FSettings->contains(key)) return std::nullopt;
            const QVariant value = FSettings->value(key);
            // A hand-edited line with commas reads as a list; its text goes through the check as
            // any other.
            if (value.typeId() == QMetaType::QStringList)
                return value.toStringList().join(u", ").toStdString();
            return value.toString().toStdString();
        },
        &FIgnored);
}

QString TSettingsStore::IgnoredText() const {
    if (FIgnored.empty()) return {};
    QString text =
        QStringLiteral("These remembered values in '%1' were set back to their defaults:").arg(FFileName);
    for (const orvi::TIgnoredPreference& i : FIgnored)
        text += QStringLiteral("\n%1 \"%2\": %3")
                    .arg(KeyText(i.Key), QString::fromStdString(i.Stored), QString::fromStdString(i.Message));
    return text;
}

QString TSettingsStore::Save(const orvi::TPreferences& Prefs,
                             std::initializer_list<orvi::TPrefField> Fields) {
    if (!FSettings) return FProblem;
    for (const orvi::TPrefField field : Fields) {
        const orvi::TPreference& pref = orvi::PreferenceOf(field);
        FSettings->setValue(KeyText(pref.Key), QString::fromStdString(pref.Text(Prefs)));
    }
    FSettings->sync();
    if (FSettings->status() == QSettings::NoError) return {};
    // QSettings says only that it failed; the system's reason comes from trying the same write again.
    QSaveFile probe(FFileName);
    const QString reason =
        probe.open(QIODevice::WriteOnly) ? QStringLiteral("the file can't be written") : probe.errorString();
    probe.cancelWriting();
    return QStringLiteral("Cannot save the settings to '%1': %2. The change is not remembered.")
        .arg(FFileName, reason);
}
