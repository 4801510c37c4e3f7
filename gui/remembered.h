// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/portlist.h"
#include "core/preferences.h"

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class QTimer;
class TSettingsStore;

// The values the program remembers between runs: read once, and written to the settings file as soon
// as one is accepted. Every write of a remembered value goes through here.
class TRemembered : public QObject {
    Q_OBJECT

public:
    // SettingsFile empty: the start values, and nothing is kept.
    explicit TRemembered(const std::string& SettingsFile, QObject* Parent = nullptr);
    ~TRemembered() override;

    const orvi::TPreferences& Values() const { return FPrefs; }
    // Where they are kept; empty when nothing is.
    QString FileName() const;
    // What reading them found wrong, to be said once: a settings file that is not used, values set
    // back to their defaults. Empty when all was well.
    QString LoadProblems() const;

    // Accepts new values: Change writes them into the remembered values, Fields names the ones it
    // changed, which are written to the file at once.
    void Set(const std::function<void(orvi::TPreferences&)>& Change,
             std::initializer_list<orvi::TPrefField> Fields);
    // The port used last, with a USB adapter's serial number to find it again under another name.
    void SetPort(const orvi::PortEntry& Entry);
    // A file was written there: the next save dialog starts in its folder.
    void SetExportFolder(const QString& Path);

    // The window's size and place. A drag moves the window many times a second; the place is written
    // once it has settled, or at once with KeepGeometry. Source gives the geometry to keep, or none
    // while it is not the window's normal one (maximised, minimised, full screen).
    void SetGeometrySource(std::function<std::optional<orvi::TWindowGeometry>()> Source);
    void GeometryMoved();
    void KeepGeometry();

signals:
    // A change could not be written, with the path and the system's reason; told the first time only,
    // as the next changes would fail alike.
    void SaveFailed(const QString& Message);

private:
    orvi::TPreferences FPrefs;
    std::unique_ptr<TSettingsStore> FStore;
    std::function<std::optional<orvi::TWindowGeometry>()> FGeometrySource;
    QTimer* FGeometryTimer;
    bool FSaveFailureTold = false;
};
