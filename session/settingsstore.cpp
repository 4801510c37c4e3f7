// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsstore.h"

#include "core/readfile.h"
#include "filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <optional>
#include <string>

namespace {

QString KeyText(std::string_view Key) {
    return QString::fromLatin1(Key.data(), static_cast<qsizetype>(Key.size()));
}

bool IsHexDigit(char16_t C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// One value as QSettings writes it in an INI file and reads it back: the file is written by the
// store itself, since QSettings takes a short write (a full disk) for a whole one and says nothing.
QByteArray IniText(const QString& Value) {
    QByteArray out;
    bool quote = Value.startsWith(u' ') || Value.endsWith(u' ');
    bool escapeHexDigit = false; // a hex digit right after a \x escape would be read as part of it
    if (Value.startsWith(u'@')) out += '@';
    for (const QChar qc : Value) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') quote = true;
        if (escapeHexDigit && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x" + QByteArray::number(c, 16);
            escapeHexDigit = true;
        } else {
            out += QString(qc).toUtf8();
        }
    }
    return quote ? '"' + out + '"' : out;
}

// A key kept as it is: a section and a name of plain characters. Others QSettings would escape; the
// program writes none.
bool PlainKey(const QString& Key) {
    const qsizetype slash = Key.indexOf(u'/');
    if (slash <= 0 || slash == Key.size() - 1 || Key.indexOf(u'/', slash + 1) >= 0) return false;
    for (const QChar c : Key)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/' && c != u'_' && c != u'-' && c != u'.')
            return false;
    return true;
}

// The file's text: one [section] of name=value lines for each section. A list read from the file
// (a value with commas) is written back as one.
QByteArray IniFile(const QMap<QString, QVariant>& Values) {
    QByteArray out;
    QString section;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        if (!PlainKey(it.key())) continue;
        QByteArray text;
        if (it.value().typeId() == QMetaType::QStringList) {
            const QStringList items = it.value().toStringList();
            for (qsizetype i = 0; i < items.size(); ++i)
                text += (i > 0 ? ", " : "") + IniText(items[i]);
        } else if (it.value().typeId() == QMetaType::QString) {
            text = IniText(it.value().toString());
        } else {
            continue; // a value of another type is none of the program's
        }
        const QString keySection = it.key().section(u'/', 0, 0);
        if (keySection != section) {
            if (!out.isEmpty()) out += '\n';
            out += '[' + keySection.toUtf8() + "]\n";
            section = keySection;
        }
        out += it.key().section(u'/', 1).toUtf8() + '=' + text + '\n';
    }
    return out;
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
    QString problem =
        QString::fromStdString(orvi::FileProblem(FileName.toStdString(), orvi::kMaxSettingsFileBytes));
    if (problem.isEmpty()) {
        const QSettings settings(FileName, QSettings::IniFormat);
        // Read now; QSettings reads at the first value asked for, and a file it can't read would only
        // fail each later write.
        for (const QString& key : settings.allKeys())
            FValues.insert(key, settings.value(key));
        if (settings.status() == QSettings::AccessError) {
            QFile file(FileName);
            problem =
                file.open(QIODevice::ReadOnly) ? QStringLiteral("it can't be read") : file.errorString();
        } else if (settings.status() == QSettings::FormatError) {
            problem =
                QStringLiteral("it is not a settings file (lines of name=value under [section] headings)");
        }
        FUsed = problem.isEmpty();
        if (!FUsed) FValues.clear();
    }
    if (!problem.isEmpty())
        FProblem = QStringLiteral("The settings file '%1' is not used: %2. The start values are used, and "
                                  "changes are not remembered.")
                       .arg(FileName, problem);
}

TSettingsStore::~TSettingsStore() = default;

orvi::TPreferences TSettingsStore::Load() {
    FIgnored.clear();
    return orvi::LoadPreferences(
        [this](std::string_view Key) -> std::optional<std::string> {
            const QString key = KeyText(Key);
            const auto found = FValues.constFind(key);
            if (found == FValues.cend()) return std::nullopt;
            const QVariant& value = *found;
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
    if (!FUsed) return FProblem;
    for (const orvi::TPrefField field : Fields) {
        const orvi::TPreference& pref = orvi::PreferenceOf(field);
        FValues.insert(KeyText(pref.Key), QString::fromStdString(pref.Text(Prefs)));
    }
    // The folder is made as QSettings would; when it can't be, the write says why.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    QString failure = WriteWholeFile(FFileName, IniFile(FValues));
    if (failure.isEmpty()) return {};
    const QString prefix = QStringLiteral("Cannot write '%1': ").arg(FFileName);
    if (failure.startsWith(prefix)) failure.remove(0, prefix.size());
    if (failure.endsWith(u'.')) failure.chop(1);
    return QStringLiteral("Cannot save the settings to '%1': %2. The change is not remembered.")
        .arg(FFileName, failure);
}
