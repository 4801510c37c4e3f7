// The menu bar and what the File menu does: the sweep on screen and the plot leave the program here.
#include "core/numtext.h"
#include "core/sweepexport.h"
#include "filewrite.h"
#include "mainform.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <chrono>

namespace {

// Qt splits the types at ";;". AskSaveFileName cuts the default ending out of the chosen entry, so
// each entry needs its pattern in the form "(*.ending)".
constexpr const char* kSweepFilter = "Touchstone (*.s1p);;CSV (*.csv)";
constexpr const char* kImageFilter = "PNG image (*.png)";

// The object name is what lets the action be found from outside. UnknownKey stands for "no
// shortcut" and leaves the action without one.
QAction* AddItem(QMenu* Menu, const char* Name, const QString& Text, QKeySequence::StandardKey Key) {
    QAction* action = Menu->addAction(Text);
    action->setObjectName(QString::fromLatin1(Name));
    if (Key != QKeySequence::UnknownKey) action->setShortcut(Key);
    return action;
}

} // namespace

std::function<QString(const QString&, const QString&, const QString&)> TMainForm::SaveFileNameHook;

// The three export actions are kept in members because EnableExport switches them later. Quit
// stays local, as it is available from the start.
void TMainForm::CreateMenus() {
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName("MenuBar");
    QMenu* file = FMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName("menuFile");
    actExportSweep = AddItem(file, "actExportSweep", QStringLiteral("&Export sweep…"), QKeySequence::Save);
    actSavePlotImage =
        AddItem(file, "actSavePlotImage", QStringLiteral("Save plot &image…"), QKeySequence::UnknownKey);
    actCopyPlot = AddItem(file, "actCopyPlot", QStringLiteral("&Copy plot"), QKeySequence::Copy);
    file->addSeparator();
    QAction* quit = AddItem(file, "actQuit", QStringLiteral("&Quit"), QKeySequence::Quit);
    // Nothing to export before the first sweep.
    for (QAction* action : {actExportSweep, actSavePlotImage, actCopyPlot})
        action->setEnabled(false);
    connect(actExportSweep, &QAction::triggered, this, [this] { ExportSweep(); });
    connect(actSavePlotImage, &QAction::triggered, this, [this] { SavePlotImage(); });
    connect(actCopyPlot, &QAction::triggered, this, [this] { CopyPlot(); });
    // Quitting goes through close(), so closeEvent runs just as when the window itself is closed.
    connect(quit, &QAction::triggered, this, [this] { close(); });
    CreateTraceMenu(FMenuBar);
    CreateBandMenu(FMenuBar);
}

// Copies FDataAvailable into the actions at the moment of the call, so it has to be called again
// after that flag changes.
void TMainForm::EnableExport() {
    for (QAction* action : {actExportSweep, actSavePlotImage, actCopyPlot})
        action->setEnabled(FDataAvailable);
}

QString TMainForm::ProposedPath(const QString& FileName) const {
    QString folder = QString::fromStdString(FPrefs.ExportFolder);
    // A remembered folder may have been deleted or unmounted since; the documents folder then
    // takes its place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(FileName);
}

QString TMainForm::AskSaveFileName(const QString& Caption, const QString& Proposed, const QString& Filter) {
    if (SaveFileNameHook) return SaveFileNameHook(Caption, Proposed, Filter);
    QFileDialog dialog(this, Caption, Proposed, Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending takes the one of the chosen file type.
    const auto suffixOf = [](const QString& NameFilter) {
        // For "Touchstone (*.s1p)" the first cut leaves "s1p)" and the second "s1p".
        return NameFilter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0);
    };
    // Set once by hand, because filterSelected only reports a later choice by the user.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString& NameFilter) { dialog.setDefaultSuffix(suffixOf(NameFilter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

void TMainForm::ExportSweep() {
    if (!FDataAvailable) return;
    const QString path =
        AskSaveFileName(QStringLiteral("Export sweep"), ProposedPath(QStringLiteral("sweep.s1p")),
                        QString::fromLatin1(kSweepFilter));
    if (path.isEmpty()) return;
    // The path's ending decides, not the file type picked in the dialog: a name typed with another
    // ending keeps it, and a hook may return any path.
    const std::optional<orvi::TExportKind> kind = orvi::ExportKindOf(path.toStdString());
    if (!kind) {
        ShowErrorBox(QStringLiteral("Cannot export to '%1': the name's ending chooses the format, .s1p for "
                                    "Touchstone or .csv for CSV.")
                         .arg(path));
        return;
    }
    // Points and FShown are read only after the dialog has closed. Its event loop lets further
    // sweeps be processed meanwhile, so reading both here keeps them from the same sweep.
    const std::vector<TVNAEntry> points = orvi::CopyPoints(FVNAList);
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = std::chrono::system_clock::now();
    info.Port = FSweepPortText.toStdString();
    info.StartKHz = FShown.Start;
    info.EndKHz = FShown.End;
    info.Steps = FShown.Steps;
    // FShown carries the DDS step of its request, so the clock is worked back from it; the clock
    // setting may have been edited since.
    info.ClockHz = orvi::ClockHzOfDDSStep(FShown.DDSStep);
    // The calibration these points were converted with, which can differ from FCalRL until the
    // next processing pass.
    info.CalRL = FPointsCalRL;
    const orvi::TExportText text = orvi::WriteSweep(*kind, info, points);
    // The whole text is built and checked first, so a refused sweep never touches the file.
    if (!text.Ok()) {
        ShowErrorBox(QString::fromStdString(text.Message));
        return;
    }
    const QString failure = WriteWholeFile(path, QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) {
        ShowErrorBox(failure);
        return;
    }
    // Reached only after a successful write, so a failed or cancelled export leaves the remembered
    // folder as it was.
    RememberExportFolder(path);
}

void TMainForm::SavePlotImage() {
    if (!FDataAvailable) return;
    const QString path =
        AskSaveFileName(QStringLiteral("Save plot image"), ProposedPath(QStringLiteral("plot.png")),
                        QString::fromLatin1(kImageFilter));
    if (path.isEmpty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so that the image goes through the same WriteWholeFile and error
    // text as a sweep.
    ComposedPicture().save(&buffer, "PNG");
    const QString failure = WriteWholeFile(path, bytes);
    if (!failure.isEmpty()) {
        ShowErrorBox(failure);
        return;
    }
    RememberExportFolder(path);
}

void TMainForm::CopyPlot() {
    if (!FDataAvailable) return;
    QApplication::clipboard()->setImage(ComposedPicture());
}
