// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandmenu.h"

#include "core/numtext.h"
#include "core/readfile.h"
#include "core/settings.h"
#include "gui/stdtext.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

QString BandText(const QString& Name, int32_t StartKHz, int32_t EndKHz) {
    return QStringLiteral("%1   %2 - %3 MHz")
        .arg(Name, Str(orvi::FormatMHz(StartKHz)), Str(orvi::FormatMHz(EndKHz)));
}

// The list built into the program, whose lines are all good.
orvi::TBandList BuiltInBands() {
    QFile file(QStringLiteral(":/bands.txt"));
    const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT(opened);
    const QByteArray text = file.readAll();
    return orvi::ReadBandList(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

} // namespace

TBandMenu::TBandMenu(QWidget* MenuParent, const QString& UserList, int Region)
    : QObject(MenuParent), FMenu(new QMenu(QStringLiteral("&Band"), MenuParent)), FRegion(Region) {
    FMenu->setObjectName("mnuBand");

    // The user's list is read as any outside file is: a regular file within its cap, or not at all,
    // and then the built-in list stands in for it.
    std::string text;
    if (QFileInfo::exists(UserList)) {
        orvi::TFileRead read = orvi::ReadRegularFile(UserList.toStdString(), orvi::kMaxBandFileBytes);
        if (read.Ok()) {
            FBands = orvi::ReadBandList(read.Bytes);
            FIssues =
                Str(orvi::BandIssuesText(FBands.Issues, QDir::toNativeSeparators(UserList).toStdString()));
        } else {
            FIssues = Str(read.Message) + QStringLiteral(" The built-in band list is used.");
            FBands = BuiltInBands();
        }
    } else {
        FBands = BuiltInBands();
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
