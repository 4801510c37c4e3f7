#include "settingsstore.h"

#include <QStringList>
#include <optional>
#include <string>

namespace {

QString KeyText(std::string_view Key) {
    return QString::fromLatin1(Key.data(), static_cast<qsizetype>(Key.size()));
}

} // namespace

QString TSettingsStore::UserFile() {
    // A file on every system (Windows would take the registry for the native format); on Linux the
    // native format is this same file format, named .conf.
#ifdef Q_OS_WIN
    constexpr QSettings::Format format = QSettings::IniFormat;
#else
    constexpr QSettings::Format format = QSettings::NativeFormat;
#endif
    return QSettings(format, QSettings::UserScope, QStringLiteral("Orvi"), QStringLiteral("orvivna"))
        .fileName();
}

TSettingsStore::TSettingsStore(const QString& FileName) : FSettings(FileName, QSettings::IniFormat) {}

orvi::TPreferences TSettingsStore::Load() {
    FIgnored.clear();
    return orvi::LoadPreferences(
        [this](std::string_view Key) -> std::optional<std::string> {
            const QString key = KeyText(Key);
            if (!FSettings.contains(key)) return std::nullopt;
            const QVariant value = FSettings.value(key);
            // A hand-edited line with commas reads as a list; its text goes through the check as
            // any other.
            if (value.typeId() == QMetaType::QStringList)
                return value.toStringList().join(u", ").toStdString();
            return value.toString().toStdString();
        },
        &FIgnored);
}

void TSettingsStore::Save(const orvi::TPreferences& Prefs, std::initializer_list<orvi::TPrefField> Fields) {
    for (const orvi::TPrefField field : Fields) {
        const orvi::TPreference& pref = orvi::PreferenceOf(field);
        FSettings.setValue(KeyText(pref.Key), QString::fromStdString(pref.Text(Prefs)));
    }
    FSettings.sync();
}
