// The Trace and Band menus: a reference trace laid under the live curves and read at the markers,
// and band presets for Start and End.
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "core/referencevalues.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "mainform.h"
#include "settingsstore.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {

// A saved sweep of the largest size takes well under a megabyte; anything this large is no sweep.
constexpr qint64 kMaxReferenceBytes = 64 * 1024 * 1024;

QString Str(const std::string& S) {
    return QString::fromStdString(S);
}

QString BandText(const QString& Name, int32_t StartKHz, int32_t EndKHz) {
    return QStringLiteral("%1   %2 - %3 MHz")
        .arg(Name, Str(orvi::FormatMHz(StartKHz)), Str(orvi::FormatMHz(EndKHz)));
}

} // namespace

// ---- Trace ----

void TMainForm::CreateTraceMenu(QMenuBar* Bar) {
    QMenu* menu = Bar->addMenu(QStringLiteral("&Trace"));
    menu->setObjectName("mnuTrace");
    QAction* store =
        menu->addAction(QStringLiteral("&Store as reference"), this, [this] { StoreReference(); });
    store->setObjectName("actStoreReference");
    store->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* open = menu->addAction(QStringLiteral("&Open reference…"), this, [this] { OpenReference(); });
    open->setObjectName("actOpenReference");
    QAction* clear = menu->addAction(QStringLiteral("&Clear reference"), this, [this] { ClearReference(); });
    clear->setObjectName("actClearReference");
}

void TMainForm::StoreReference() {
    if (FVNAList.Count() == 0) {
        ShowErrorBox(QStringLiteral("There is no sweep on screen to store as the reference."));
        return;
    }
    FReference = orvi::CopyPoints(FVNAList);
    // A sweep from a higher start to a lower end is kept ascending, as a read file is.
    if (FReference.front().FFrequency > FReference.back().FFrequency)
        std::reverse(FReference.begin(), FReference.end());
    InternalProcessData();
}

void TMainForm::OpenReference() {
    const QString title = QStringLiteral("Open reference");
    const QString path =
        OpenFileNameHook
            ? OpenFileNameHook(title)
            : QFileDialog::getOpenFileName(this, title, QString(),
                                           QStringLiteral("Saved sweeps (*.s1p *.S1P *.csv *.CSV);;"
                                                          "All files (*)"));
    if (!path.isEmpty()) OpenReferenceFile(path);
}

void TMainForm::OpenReferenceFile(const QString& Path) {
    const QString name = QDir::toNativeSeparators(Path);
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowErrorBox(QStringLiteral("The reference \"%1\" cannot be read: %2").arg(name, file.errorString()));
        return;
    }
    if (file.size() > kMaxReferenceBytes) {
        ShowErrorBox(QStringLiteral("The reference \"%1\" was not opened: at %2 bytes it is far too large "
                                    "for a saved sweep.")
                         .arg(name)
                         .arg(file.size()));
        return;
    }
    const QByteArray bytes = file.readAll();
    orvi::TReferenceRead read =
        orvi::ReadReference(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            orvi::ReferenceKindOf(QFileInfo(Path).fileName().toStdString()));
    if (!read.Trace) {
        ShowErrorBox(QStringLiteral("The reference \"%1\" was not opened.\n%2").arg(name, Str(read.Message)));
        return;
    }
    FReference = std::move(read.Trace->Points);
    InternalProcessData();
    if (!read.Trace->Warning.empty())
        ShowWarningBox(QStringLiteral("The reference \"%1\": %2").arg(name, Str(read.Trace->Warning)));
}

void TMainForm::ClearReference() {
    FReference.clear();
    InternalProcessData();
}

void TMainForm::PaintReference() {
    if (FReference.empty()) return;
    // On the axis of the sweep on screen; with none yet, over the reference's own range, so that a
    // saved sweep can be looked at without the instrument.
    const double start = FDataAvailable ? FShown.Start / 1000.0 : FReference.front().FFrequency;
    const double end = FDataAvailable ? FShown.End / 1000.0 : FReference.back().FFrequency;
    FPlot.PaintReference(FReference, start, end, TickedCurves());
}

void TMainForm::ShowReferenceAtMarkers() {
    const auto hint = [this](int32_t Index, double FreqMHz) {
        if (FReference.empty() || Index < 0) return QString();
        const std::optional<orvi::TReferenceValue> v = orvi::ReferenceAt(FReference, FreqMHz);
        if (!v)
            return QStringLiteral("The reference does not reach %1 MHz.")
                .arg(Str(orvi::FormatFixed(FreqMHz, 3)));
        return QStringLiteral("Reference at %1 MHz: SWR %2, |Z| %3 ohms")
            .arg(Str(orvi::FormatReadout(v->FreqMHz, 3)), Str(orvi::FormatReadout(v->SWR, 2)),
                 Str(orvi::FormatReadout(v->Z, 2)));
    };
    const QString first = hint(FMarker1X, FMarker1XFreq);
    const QString second = hint(FMarker2X, FMarker2XFreq);
    for (QLabel* label : marker1_)
        label->setToolTip(first);
    for (QLabel* label : marker2_)
        label->setToolTip(second);
}

// ---- Band ----

void TMainForm::CreateBandMenu(QMenuBar* Bar) {
    FBandMenu = Bar->addMenu(QStringLiteral("&Band"));
    FBandMenu->setObjectName("mnuBand");

    // The user's own list beside the settings file when there is one, else the list shipped inside
    // the program.
    const QString settingsFile = FStore ? FStore->FileName() : TSettingsStore::UserFile();
    const QString own = QFileInfo(settingsFile).absolutePath() + QStringLiteral("/bands.txt");
    const QString path = QFileInfo::exists(own) ? own : QStringLiteral(":/bands.txt");
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        FBands = orvi::ReadBandList(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        if (!FBands.Issues.empty()) {
            FBandIssues = QStringLiteral("These lines of the band list \"%1\" were left out:").arg(name);
            for (const orvi::TBandIssue& issue : FBands.Issues)
                FBandIssues += QLatin1Char('\n') + Str(issue.Message);
        }
    } else {
        FBandIssues = QStringLiteral("The band list \"%1\" cannot be read: %2").arg(name, file.errorString());
    }

    QMenu* regions = FBandMenu->addMenu(QStringLiteral("IARU &region"));
    regions->setObjectName("mnuRegion");
    auto* regionGroup = new QActionGroup(this);
    const char* const regionNames[orvi::kIaruRegions] = {
        "Region 1: Europe, Africa, the Middle East, northern Asia", "Region 2: the Americas",
        "Region 3: Asia and the Pacific"};
    for (int r = 1; r <= orvi::kIaruRegions; ++r) {
        QAction* action = regions->addAction(QString::fromLatin1(regionNames[r - 1]), this,
                                             [this, r] { SetIaruRegion(r); });
        action->setCheckable(true);
        action->setChecked(r == FPrefs.IaruRegion);
        regionGroup->addAction(action);
    }
    FBandMenu->addAction(BandText(QStringLiteral("Full range"), orvi::kStartMinKHz, orvi::kEndMaxKHz), this,
                         [this] { ApplyBand(orvi::kStartMinKHz, orvi::kEndMaxKHz); });
    FBandMenu->addSeparator();
    FBandGroup = new QActionGroup(this);
    FBandGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    FillBandMenu();
}

void TMainForm::SetIaruRegion(int Region) {
    FPrefs.IaruRegion = Region;
    Remember({orvi::TPrefField::IaruRegion});
    FillBandMenu();
}

void TMainForm::FillBandMenu() {
    for (QAction* action : FBandGroup->actions()) {
        FBandGroup->removeAction(action);
        FBandMenu->removeAction(action);
        action->deleteLater();
    }
    for (const orvi::TBandPreset& band : orvi::BandsOfRegion(FBands, FPrefs.IaruRegion)) {
        QAction* action = FBandMenu->addAction(BandText(Str(band.Name), band.StartKHz, band.EndKHz), this,
                                               [this, band] { ApplyBand(band.StartKHz, band.EndKHz); });
        FBandGroup->addAction(action);
    }
}

void TMainForm::ApplyBand(int32_t StartKHz, int32_t EndKHz) {
    eFstart->setText(Str(orvi::FormatMHz(StartKHz)));
    eFstartExit();
    eFend->setText(Str(orvi::FormatMHz(EndKHz)));
    eFendExit();
}
