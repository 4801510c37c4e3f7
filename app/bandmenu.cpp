// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandmenu.h"

#include "core/numtext.h"
#include "core/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

QString Str(const std::string& S) {
    return QString::fromStdString(S);
}

QString BandText(const QString& Name, int32_t StartKHz, int32_t EndKHz) {
    return QStringLiteral("%1   %2 - %3 MHz")
        .arg(Name, Str(orvi::FormatMHz(StartKHz)), Str(orvi::FormatMHz(EndKHz)));
}

} // namespace

TBandMenu::TBandMenu(QWidget* MenuParent, const QString& UserList, int Region)
    : QObject(MenuParent), FMenu(new QMenu(QStringLiteral("&Band"), MenuParent)), FRegion(Region) {
    FMenu->setObjectName("mnuBand");

    const QString path = QFileInfo::exists(UserList) ? UserList : QStringLiteral(":/bands.txt");
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        FBands = orvi::ReadBandList(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        if (!FBands.Issues.empty()) {
            FIssues = QStringLiteral("These lines of the band list \"%1\" were left out:").arg(name);
            for (const orvi::TBandIssue& issue : FBands.Issues)
                FIssues += QLatin1Char('\n') + Str(issue.Message);
        }
    } else {
        FIssues = QStringLiteral("The band list \"%1\" cannot be read: %2").arg(name, file.errorString());
    }

    QMenu* regions = FMenu->addMenu(QStringLiteral("IARU &region"));
    regions->setObjectName("mnuRegion");
    auto* regionGroup = new QActionGroup(this);
    const char* const regionNames[orvi::kIaruRegions] = {
        "Region 1: Europe, Africa, the Middle East, northern Asia", "Region 2: the Americas",
        "Region 3: Asia and the Pacific"};
    for (int r = 1; r <= orvi::kIaruRegions; ++r) {
        QAction* action = regions->addAction(QString::fromLatin1(regionNames[r - 1]), this, [this, r] {
            FRegion = r;
            Fill();
            emit RegionChosen(r);
        });
        action->setCheckable(true);
        action->setChecked(r == FRegion);
        regionGroup->addAction(action);
    }
    FMenu->addAction(BandText(QStringLiteral("Full range"), orvi::kStartMinKHz, orvi::kEndMaxKHz), this,
                     [this] { emit RangeChosen(orvi::kStartMinKHz, orvi::kEndMaxKHz); });
    FMenu->addSeparator();
    FBandGroup = new QActionGroup(this);
    FBandGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    Fill();
}

void TBandMenu::Fill() {
    for (QAction* action : FBandGroup->actions()) {
        FBandGroup->removeAction(action);
        FMenu->removeAction(action);
        action->deleteLater();
    }
    for (const orvi::TBandPreset& band : orvi::BandsOfRegion(FBands, FRegion)) {
        QAction* action = FMenu->addAction(BandText(Str(band.Name), band.StartKHz, band.EndKHz), this,
                                           [this, band] { emit RangeChosen(band.StartKHz, band.EndKHz); });
        FBandGroup->addAction(action);
    }
}
