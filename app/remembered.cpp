// SPDX-License-Identifier: GPL-3.0-or-later
#include "remembered.h"

#include "settingsstore.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>

namespace {
constexpr int kGeometrySettleMs = 500;
} // namespace

TRemembered::TRemembered(const std::string& SettingsFile, QObject* Parent)
    : QObject(Parent), FGeometryTimer(new QTimer(this)) {
    if (!SettingsFile.empty()) {
        FStore = std::make_unique<TSettingsStore>(QString::fromStdString(SettingsFile));
        FPrefs = FStore->Load();
    }
    FGeometryTimer->setSingleShot(true);
    FGeometryTimer->setInterval(kGeometrySettleMs);
    connect(FGeometryTimer, &QTimer::timeout, this, [this] { KeepGeometry(); });
}

TRemembered::~TRemembered() = default;

QString TRemembered::FileName() const {
    return FStore ? FStore->FileName() : QString();
}

void TRemembered::Set(const std::function<void(orvi::TPreferences&)>& Change,
                      std::initializer_list<orvi::TPrefField> Fields) {
    Change(FPrefs);
    if (FStore) FStore->Save(FPrefs, Fields);
}

void TRemembered::SetPort(const orvi::PortEntry& Entry) {
    const std::string path = orvi::PortPath(Entry);
    const std::string serial = QSerialPortInfo(QString::fromStdString(path)).serialNumber().toStdString();
    Set(
        [&](orvi::TPreferences& P) {
            P.PortPath = path;
            P.PortSerial = serial;
        },
        {orvi::TPrefField::PortPath, orvi::TPrefField::PortSerial});
}

void TRemembered::SetExportFolder(const QString& Path) {
    const std::string folder = QFileInfo(Path).absolutePath().toStdString();
    Set([&](orvi::TPreferences& P) { P.ExportFolder = folder; }, {orvi::TPrefField::ExportFolder});
}

void TRemembered::SetGeometrySource(std::function<std::optional<orvi::TWindowGeometry>()> Source) {
    FGeometrySource = std::move(Source);
}

void TRemembered::GeometryMoved() {
    if (FStore && FGeometrySource) FGeometryTimer->start();
}

void TRemembered::KeepGeometry() {
    FGeometryTimer->stop();
    if (!FGeometrySource) return;
    const std::optional<orvi::TWindowGeometry> geometry = FGeometrySource();
    if (!geometry) return;
    Set([&](orvi::TPreferences& P) { P.Geometry = *geometry; }, {orvi::TPrefField::Geometry});
}
