// SPDX-License-Identifier: GPL-3.0-or-later
#include "remembered.h"

#include "session/settingsstore.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <QTimer>

namespace {
constexpr int kGeometrySettleMs = 500;
} // namespace

TRemembered::TRemembered(const std::string& SettingsFile, QObject* Parent)
    : QObject(Parent), FGeometryTimer(new QTimer(this)) {
    if (!SettingsFile.empty()) {
        FStore = std::make_unique<TSettingsStore>(QString::fromStdString(SettingsFile));
        FPrefs = FStore->Load();
        // A file that is not used fails every save alike, and LoadProblems says so already.
        FSaveFailureTold = !FStore->FileProblem().isEmpty();
    }
    FGeometryTimer->setSingleShot(true);
    FGeometryTimer->setInterval(kGeometrySettleMs);
    connect(FGeometryTimer, &QTimer::timeout, this, [this] { KeepGeometry(); });
}

TRemembered::~TRemembered() = default;

QString TRemembered::FileName() const {
    return FStore ? FStore->FileName() : QString();
}

QString TRemembered::LoadProblems() const {
    if (!FStore) return {};
    QStringList problems;
    for (const QString& p : {FStore->FileProblem(), FStore->IgnoredText()})
        if (!p.isEmpty()) problems << p;
    return problems.join(QLatin1Char('\n'));
}

void TRemembered::Set(const std::function<void(orvi::TPreferences&)>& Change,
                      std::initializer_list<orvi::TPrefField> Fields) {
    Change(FPrefs);
    if (!FStore) return;
    const QString failure = FStore->Save(FPrefs, Fields);
    if (failure.isEmpty() || FSaveFailureTold) return;
    FSaveFailureTold = true;
    emit SaveFailed(failure);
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
