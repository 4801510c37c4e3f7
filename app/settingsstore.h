#pragma once

#include "core/preferences.h"

#include <QSettings>
#include <QString>
#include <initializer_list>
#include <vector>

// The remembered values in a settings file, every one checked through core's preference table on the
// way in. Each Save writes the file at once, so that a crash loses nothing.
class TSettingsStore {
public:
    // The user's settings file: organisation "Orvi", application "orvivna", in the user's
    // configuration folder ($XDG_CONFIG_HOME, default ~/.config, on Linux: Orvi/orvivna.conf).
    static QString UserFile();

    explicit TSettingsStore(const QString& FileName);

    // Every remembered value; one missing gives its default, one that fails its check too (and is
    // listed by Ignored).
    orvi::TPreferences Load();
    const std::vector<orvi::TIgnoredPreference>& Ignored() const { return FIgnored; }

    // Stores the fields' values from Prefs and writes the file once.
    void Save(const orvi::TPreferences& Prefs, std::initializer_list<orvi::TPrefField> Fields);

    QString FileName() const { return FSettings.fileName(); }

private:
    QSettings FSettings;
    std::vector<orvi::TIgnoredPreference> FIgnored;
};
