// SPDX-License-Identifier: GPL-3.0-or-later
// Memories and the antenna logbook: the names the user gives them never leave their folders, the
// index files read back what was written and refuse what was not; through the window, memories are
// stored by their keys, shown and hidden on the plot and the Smith chart, read at a marker, told
// against the live sweep and kept across a restart; a log of three sweeps is tabled and plotted.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "core/storedsweeps.h"
#include "gui/devicebitmap.h"
#include "gui/dialogs.h"
#include "gui/logbookview.h"
#include "gui/mainform.h"
#include "gui/memoriesview.h"
#include "gui/plotrenderer.h"
#include "gui/plotview.h"
#include "gui/smithview.h"
#include "session/logbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_memories {

namespace {

// The pixels of exactly that colour (0x00BBGGRR).
int CountColour(const QImage& Image, uint32_t Colour) {
    const QRgb rgb = ToQRgb(Colour) & 0xFFFFFFu;
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += (Image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return n;
}

// A Touchstone file of Steps points from 1 to 30 MHz at |reflection| 0.5, the angle turning from
// -150 to +150 degrees: its own signs of X, an SWR of 3 throughout.
QByteArray CircleFile(int Steps) {
    QByteArray text = "# Hz S MA R 50\n";
    for (int i = 0; i < Steps; ++i) {
        const double f = 1e6 + 29e6 * i / (Steps - 1);
        const double angle = -150.0 + 300.0 * i / (Steps - 1);
        text += QByteArray::number(f, 'f', 0) + " 0.5 " + QByteArray::number(angle, 'f', 3) + "\n";
    }
    return text;
}

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

QStringList TableColumn(const QTableWidget& Table, int Column) {
    QStringList texts;
    for (int r = 0; r < Table.rowCount(); ++r)
        texts << (Table.item(r, Column) ? Table.item(r, Column)->text() : QString());
    return texts;
}

// A point of a sweep for the figures: its frequency, SWR and |X|; a load.
TVNAEntry FigurePoint(double MHz, double SWR, double X) {
    TVNAEntry e;
    e.FFrequency = MHz;
    e.FSWR = SWR;
    e.FMagnitude = (SWR - 1.0) / (SWR + 1.0);
    e.FXs = X;
    return e;
}

// The window's key on its menu's action, as the user presses it.
bool PressKey(TMainForm& Form, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
    QApplication::setActiveWindow(&Form);
    if (!QTest::qWaitForWindowActive(&Form)) return false;
    QTest::keyClick(&Form, Key, Modifiers);
    return true;
}

} // namespace

class TestMemories : public QObject {
    Q_OBJECT

    QStringList errors;
    QStringList warnings;
    QString openName;

private slots:
    void init() {
        errors.clear();
        warnings.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::WarningBoxHook = [this](const QString& m) { warnings << m; };
        TDialogs::OpenFileNameHook = [this](const QString&) { return openName; };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::OpenFileNameHook = nullptr;
    }

    // A name is refused for what would break an index line, and else becomes a stem of letters,
    // digits, '-', '_' and %XX only, read back to the same name: no separator, dot or drive is left.
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "dipole_40m-2"
                               << ""
                               << "dipole_40m-2";
        QTest::newRow("up and out") << "../../etc/passwd"
                                    << ""
                                    << "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd";
        QTest::newRow("dots alone") << ".."
                                    << ""
                                    << "%2E%2E";
        QTest::newRow("backslash and drive") << "C:\\x"
                                             << ""
                                             << "C%3A%5Cx";
        QTest::newRow("blank and umlaut") << "Süd 2"
                                          << ""
                                          << "S%C3%BCd%202";
        QTest::newRow("percent") << "100%"
                                 << ""
                                 << "100%25";
        QTest::newRow("empty") << ""
                               << "the name is empty"
                               << "";
        QTest::newRow("line end") << "a\nb"
                                  << "control character"
                                  << "";
        QTest::newRow("tab") << "a\tb"
                             << "control character"
                             << "";
        QTest::newRow("delete") << "a\x7f"
                                << "control character"
                                << "";
        QTest::newRow("too long") << QString(65, 'x') << "longer than 64 bytes"
                                  << "";
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QString, stem);
        const std::string n = name.toStdString();
        const std::string said = orvi::CheckUserName(n);
        QVERIFY2(refusal.isEmpty() ? said.empty() : QString::fromStdString(said).contains(refusal),
                 said.c_str());
        if (!refusal.isEmpty()) {
            // Text from outside made into a name is always taken.
            QCOMPARE(orvi::CheckUserName(orvi::UserNameOf(n, "memory")), std::string());
            return;
        }
        QCOMPARE(QString::fromStdString(orvi::FileStem(n)), stem);
        QCOMPARE(orvi::NameOfStem(orvi::FileStem(n)), std::optional<std::string>(n));
        QTemporaryDir dir;
        const TLogbook logbook(dir.filePath("logbook"));
        const QString folder = logbook.FolderOf(name);
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(dir.filePath("logbook")).absoluteFilePath());
        QCOMPARE(QFileInfo(folder).fileName(), stem);
    }

    // Stems that FileStem never writes name nothing.
    void foreignStems() {
        for (const char* stem : {"a.b", "%2e", "%41", "%2", "a/b", "%ZZ"})
            QVERIFY2(!orvi::NameOfStem(stem), stem);
    }

    // The indexes read back what they wrote; lines the program never writes are told and left out.
    void indexes() {
        const std::vector<orvi::TMemoryRecord> memories = {
            {0, true, 0x78AAF0, "2027-01-04T04:30:00Z", "Not corrected", "stored 04:30"},
            {4, false, 0x4B568C, "2027-01-03T20:00:05Z", "", "../x"}};
        const orvi::TMemoryIndexRead back = orvi::ReadMemoryIndex(orvi::WriteMemoryIndex(memories));
        QCOMPARE(back.Records, memories);
        QCOMPARE(back.Problems, std::string());
        // Red first in the index, as people write colours.
        QVERIFY(orvi::WriteMemoryIndex(memories).find("\t#F0AA78\t") != std::string::npos);
        const std::string bad = std::string(orvi::kMemoryIndexHead) +
                                "\n9\t1\t#000000\t2027-01-04T04:30:00Z\t\tnine\n"
                                "1\t1\t#00000\t2027-01-04T04:30:00Z\t\tcolour\n"
                                "2\t1\t#000000\t2027-01-04T04:30:00Z\t\ttwo\n"
                                "2\t1\t#000000\t2027-01-04T04:30:00Z\t\ttwice\n"
                                "3\t1\t#000000\tyesterday\t\tdate\n";
        const orvi::TMemoryIndexRead read = orvi::ReadMemoryIndex(bad);
        QCOMPARE(read.Records.size(), size_t(1));
        QCOMPARE(read.Records[0].Name, std::string("two"));
        for (const char* line : {"line 2:", "line 3:", "line 5:", "line 6:"})
            QVERIFY2(read.Problems.find(line) != std::string::npos, read.Problems.c_str());
        QVERIFY(back.Head);
        QCOMPARE(orvi::WithoutControls("Calibrated: /tmp/a\tb\n.cal"),
                 std::string("Calibrated: /tmp/a b .cal"));
        QVERIFY(!orvi::ReadMemoryIndex("no index\n").Head);
        QVERIFY(orvi::ReadMemoryIndex("no index\n").Records.empty());
        QVERIFY(!orvi::ReadLogIndex("").Head);

        const std::vector<orvi::TLogRecord> log = {
            {"2027-01-04T04:30:00Z", "2027-01-04T04-30-00Z.s1p", "new coax"},
            {"2027-01-04T04:30:00Z", "2027-01-04T04-30-00Z.2.s1p", ""}};
        QCOMPARE(orvi::LogFileName("2027-01-04T04:30:00Z", std::span(log).first(1)), log[1].File);
        QCOMPARE(orvi::LogFileName("2027-01-04T04:30:00Z", log), std::string("2027-01-04T04-30-00Z.3.s1p"));
        QCOMPARE(orvi::ReadLogIndex(orvi::WriteLogIndex(log)).Records, log);
        const std::string outside = std::string(orvi::kLogIndexHead) +
                                    "\n2027-01-04T04:30:00Z\t../../x.s1p\tup\n"
                                    "2027-01-04T04:30:00Z\t/etc/passwd\tabsolute\n"
                                    "2027-01-04T04:30:00Z\tsweep.csv\tanother kind\n"
                                    "2027-01-04T04:30:00Z\t2027-01-04T04-30-00Z.s1p\tkept\n";
        const orvi::TLogIndexRead read2 = orvi::ReadLogIndex(outside);
        QCOMPARE(read2.Records.size(), size_t(1));
        QCOMPARE(read2.Records[0].Note, std::string("kept"));
        for (const char* line : {"line 2:", "line 3:", "line 4:"})
            QVERIFY2(read2.Problems.find(line) != std::string::npos, read2.Problems.c_str());
    }

    // A log folder whose index is no index of ours is left as it is: nothing is added to it.
    void foreignIndexLeftAsItIs() {
        QTemporaryDir dir;
        const TLogbook logbook(dir.filePath("logbook"));
        const QString folder = logbook.FolderOf("dipole");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + "/index.txt", "my own notes\n"));
        const TLogbook::TAdded added =
            logbook.Add("dipole", "x", CircleFile(5).toStdString(), "2027-01-04T04:30:00Z");
        QVERIFY2(added.Error.startsWith("Nothing was added to the log of dipole."), qPrintable(added.Error));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"index.txt"});
        QFile index(folder + "/index.txt");
        QVERIFY(index.open(QIODevice::ReadOnly));
        QCOMPARE(index.readAll(), QByteArray("my own notes\n"));
        // A sound log takes it, its file beside the index.
        const TLogbook::TAdded second =
            logbook.Add("loop", "x", CircleFile(5).toStdString(), "2027-01-04T04:30:00Z");
        QCOMPARE(second.Error, QString());
        QCOMPARE(second.Path, logbook.FolderOf("loop") + "/2027-01-04T04-30-00Z.s1p");
        QCOMPARE(logbook.Read("loop").Entries.size(), size_t(1));
    }

    // An entry's figures: the least |X| where X = 0 lies, the lowest SWR, and the SWR < 2 band around
    // it, open where the sweep ends below 2.
    void figures() {
        const std::vector<TVNAEntry> dip = {FigurePoint(13.9, 3.0, 80), FigurePoint(14.0, 1.5, 20),
                                            FigurePoint(14.1, 1.1, 2), FigurePoint(14.2, 1.3, 15),
                                            FigurePoint(14.3, 2.4, 60)};
        orvi::TLogFigures f = orvi::LogFigures(dip);
        QCOMPARE(f.ResonanceMHz, std::optional<double>(14.1));
        QCOMPARE(f.LowSWR, std::optional<double>(1.1));
        QCOMPARE(f.LowSWRMHz, std::optional<double>(14.1));
        QVERIFY(f.Band2 && !f.Band2->LowOpen && !f.Band2->HighOpen);
        QCOMPARE(orvi::LogBandwidthText(f.Band2),
                 orvi::FormatFixed((f.Band2->HighMHz - f.Band2->LowMHz) * 1000.0, 0));
        QVERIFY(std::abs(f.Band2->LowMHz - (13.9 + 0.1 * 1.0 / 1.5)) < 1e-9);
        const std::vector<TVNAEntry> open = {FigurePoint(14.0, 1.2, 5), FigurePoint(14.1, 1.8, 30)};
        f = orvi::LogFigures(open);
        QCOMPARE(orvi::LogBandwidthText(f.Band2).substr(0, 2), std::string("> "));
        const std::vector<TVNAEntry> high = {FigurePoint(14.0, 5.0, 5), FigurePoint(14.1, 4.0, 30)};
        f = orvi::LogFigures(high);
        QVERIFY(!f.Band2);
        QCOMPARE(orvi::LogBandwidthText(f.Band2), std::string(orvi::kNoReadingText));
        QCOMPARE(orvi::LogFigureMHz(f.ResonanceMHz), std::string("14.000 MHz"));
    }

    // Ctrl+R stores memory 1 (the reference), Ctrl+Shift+R the next free one, and Open… a file;
    // each is drawn on the plot and the Smith chart while shown, read at marker 1 on request, and the
    // live sweep told against it; a new window on the same settings has them all as they were.
    void storedShownReadAndKept() {
        QTemporaryDir dir;
        const QString conf = dir.filePath("Orvi/orvivna.conf");
        const QString circle = dir.filePath("circle.s1p");
        QVERIFY(WriteFile(circle, CircleFile(60)));
        std::vector<TMemories::TMemory> before;
        {
            const auto sim = StartedSim(orvi::sim::TLoadModel::Resonant);
            TMainForm form(PortOf(*sim, WithSettings(conf)));
            QVERIFY(ShowActive(form));
            QVERIFY(StartSweeping(form, 500));
            QVERIFY(PressKey(form, Qt::Key_R, Qt::ControlModifier));
            QVERIFY(PressKey(form, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
            Control<QPushButton>(form, "btnStart")->click();
            const TMemories& memories = form.Session().Memories();
            QCOMPARE(memories.Count(), 2);
            QCOMPARE(memories.At(0)->Points.size(), form.Session().Reference().Points().size());
            QCOMPARE(memories.At(1)->Points.size(), size_t(500));

            Control<QAction>(form, "actMemories")->trigger();
            auto* view = form.findChild<TMemoriesView*>("MemoriesView");
            QVERIFY(view && QTest::qWaitForWindowExposed(view));
            openName = circle;
            view->findChild<QPushButton*>("btnMemoryOpen")->click();
            QCOMPARE(memories.Count(), 3);
            QCOMPARE(memories.At(2)->Name, QStringLiteral("circle.s1p"));
            QCOMPARE(memories.At(2)->Signs.size(), size_t(60));
            auto* table = view->findChild<QTableWidget*>("tblMemories");
            QCOMPARE(TableColumn(*table, 0), (QStringList{"M1", "M2", "M3"}));

            // Shown, then hidden by its box in the list, on the plot and the Smith chart.
            const uint32_t green = orvi::kMemoryColors[2];
            const auto* plot = form.findChild<TPlotView*>("Panel");
            QVERIFY(PressKey(form, Qt::Key_M, Qt::ControlModifier));
            auto* smith = form.findChild<TSmithView*>("SmithView");
            QVERIFY(smith && QTest::qWaitForWindowExposed(smith));
            QVERIFY(CountColour(plot->Picture(), green) > 100);
            QVERIFY(CountColour(smith->Picture(), green) > 100);
            QApplication::setActiveWindow(view);
            QVERIFY(QTest::qWaitForWindowActive(view));
            table->setFocus();
            table->setCurrentCell(2, 0);
            QTest::keyClick(table->viewport(), Qt::Key_Space);
            QVERIFY(!memories.At(2)->Shown);
            QCOMPARE(CountColour(plot->Picture(), green), 0);
            QCOMPARE(CountColour(smith->Picture(), green), 0);
            table = view->findChild<QTableWidget*>("tblMemories");
            table->setCurrentCell(2, 0);
            QTest::keyClick(table->viewport(), Qt::Key_Space);
            QVERIFY(memories.At(2)->Shown);
            QVERIFY(CountColour(plot->Picture(), green) > 100);

            // Read at marker 1, a row per memory, and live minus memory 3 (its SWR 3 throughout).
            ClickPlot(form, Qt::LeftButton, plot->MarkerColumn(100));
            const int32_t index = form.Session().Markers().Index(1);
            QCOMPARE(index, 100);
            view->findChild<QCheckBox*>("cbMemoriesAtMarkers")->click();
            table = view->findChild<QTableWidget*>("tblMemories");
            QVERIFY(!table->isColumnHidden(4));
            const double f = form.Points().Get(index)->FFrequency;
            QCOMPARE(TableColumn(*table, 4),
                     (QStringList{memories.TextAt(0, f), memories.TextAt(1, f), memories.TextAt(2, f)}));
            // ... and in the hint of marker 1's row, under the reference's.
            QCOMPARE(Control<QLabel>(form, "marker1_SWR")->toolTip(),
                     QStringList(
                         {form.Session().Reference().TextAt(f), memories.TextAt(1, f), memories.TextAt(2, f)})
                         .join('\n'));
            QVERIFY2(TableColumn(*table, 4)[2].startsWith("M3 circle.s1p: SWR 3.00"),
                     qPrintable(TableColumn(*table, 4)[2]));
            auto* difference = view->findChild<QComboBox*>("cbMemoryDifference");
            difference->setFocus();
            QTest::keyClick(difference, Qt::Key_End);
            QCOMPARE(difference->currentIndex(), orvi::kMaxMemories);
            difference->setCurrentIndex(3);
            const TVNAEntry& live = *form.Points().Get(index);
            const double gamma = 0.5;
            const QString swr = QString::fromStdString(orvi::FormatReadout(live.FSWR - 3.0, 2));
            const QString rl =
                QString::fromStdString(orvi::FormatReadout(live.FReturnLoss + 20.0 * std::log10(gamma), 2));
            const QString said = view->findChild<QLabel*>("lblMemoryDifference")->text();
            QVERIFY2(said.startsWith(QStringLiteral("Live \u2212 M3 at marker 1: SWR ")) &&
                         said.contains(swr) && said.contains(QStringLiteral("R.L. ")) && said.contains(rl),
                     qPrintable(said + " / " + swr + " / " + rl));
            // ... and over the whole sweep, each in its curve's colour.
            QVERIFY(QTest::qWaitFor([&] {
                return CountColour(view->DifferencePicture(), TPlotRenderer::kSWRColor) > 50 &&
                       CountColour(view->DifferencePicture(), TPlotRenderer::kRLColor) > 50;
            }));
            difference->setCurrentIndex(0);
            QVERIFY(view->DifferencePicture().isNull());
            QVERIFY(!view->findChild<QWidget*>("pnlMemoryDifference")->isVisible());

            // Renamed in its cell: a name with separators stays a name, the files keep theirs.
            QApplication::setActiveWindow(view);
            QVERIFY(QTest::qWaitForWindowActive(view));
            table->setFocus();
            table->setCurrentCell(1, 1);
            QTest::keyClick(table->viewport(), Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(qobject_cast<QLineEdit*>(editor));
            qobject_cast<QLineEdit*>(editor)->selectAll();
            QTest::keyClicks(editor, "../../before");
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor hands its text over through the event loop.
            QVERIFY(QTest::qWaitFor([&] { return memories.At(1)->Name == QStringLiteral("../../before"); }));
            // Saved to a file of the kind its name asks for, read back as the memory holds it.
            for (const QString& kind : {QStringLiteral("s1p"), QStringLiteral("csv")}) {
                const QString to = dir.filePath("saved." + kind);
                TDialogs::SaveFileNameHook = [&](const QString&, const QString&, const QString&) {
                    return to;
                };
                table->selectRow(1);
                view->findChild<QPushButton*>("btnMemorySave")->click();
                TDialogs::SaveFileNameHook = nullptr;
                const orvi::TReferenceRead read = orvi::ReadSweepFile(to.toStdString());
                QVERIFY2(read.Trace, read.Message.c_str());
                QCOMPARE(read.Trace->Points.size(), memories.At(1)->Points.size());
                QCOMPARE(read.Trace->Points[7].FFrequency, memories.At(1)->Points[7].FFrequency);
                QCOMPARE(read.Trace->Points[7].FMagnitude, memories.At(1)->Points[7].FMagnitude);
            }
            QStringList files = QDir(TMemories::FolderBeside(conf)).entryList(QDir::Files);
            files.sort();
            QCOMPARE(files, (QStringList{"index.txt", "memory-1.s1p", "memory-2.s1p", "memory-3.s1p"}));
            for (int s = 0; s < 3; ++s)
                before.push_back(*memories.At(s));
            QCOMPARE(errors, QStringList());
        }
        TMainForm again(WithSettings(conf));
        QVERIFY(ShowActive(again));
        const TMemories& kept = again.Session().Memories();
        QCOMPARE(kept.Count(), 3);
        for (int s = 0; s < 3; ++s) {
            const TMemories::TMemory& m = *kept.At(s);
            QCOMPARE(m.Name, before[size_t(s)].Name);
            QCOMPARE(m.Date, before[size_t(s)].Date);
            QCOMPARE(m.Calibration, before[size_t(s)].Calibration);
            QCOMPARE(m.Shown, before[size_t(s)].Shown);
            QCOMPARE(m.Points.size(), before[size_t(s)].Points.size());
            for (size_t i = 0; i < m.Points.size(); ++i) {
                QCOMPARE(m.Points[i].FMagnitude, before[size_t(s)].Points[i].FMagnitude);
                QVERIFY(std::abs(std::abs(m.Points[i].FAngle) -
                                 std::abs(before[size_t(s)].Points[i].FAngle)) < 1e-9);
                QCOMPARE(m.Points[i].FFrequency, before[size_t(s)].Points[i].FFrequency);
            }
        }
        // Memory 1 is the reference again, drawn as before over its own range, and hidden by its box.
        QCOMPARE(again.Session().Reference().Points().size(), before[0].Points.size());
        QCOMPARE(again.Session().Reference().Name(), before[0].Name);
        const auto* plot = again.findChild<TPlotView*>("Panel");
        const uint32_t tone = TPlotRenderer::kReferenceColors[cvSWR];
        QVERIFY(CountColour(plot->Picture(), tone) > 100);
        Control<QAction>(again, "actMemories")->trigger();
        auto* view = again.findChild<TMemoriesView*>("MemoriesView");
        QVERIFY(view && QTest::qWaitForWindowExposed(view));
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        auto* table = view->findChild<QTableWidget*>("tblMemories");
        table->setFocus();
        table->setCurrentCell(0, 0);
        QTest::keyClick(table->viewport(), Qt::Key_Space);
        QVERIFY(!kept.At(0)->Shown);
        QCOMPARE(CountColour(plot->Picture(), tone), 0);
        QCOMPARE(errors, QStringList());

        // Eight at most: then Open… is off and storing another is refused.
        auto* open = view->findChild<QPushButton*>("btnMemoryOpen");
        openName = circle;
        while (kept.Count() < orvi::kMaxMemories && open->isEnabled())
            open->click();
        QCOMPARE(kept.Count(), orvi::kMaxMemories);
        QVERIFY(!open->isEnabled());
        QVERIFY(PressKey(again, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(errors, QStringList{"All 8 memories are taken: remove one first."});
        errors.clear();
        QCOMPARE(warnings, QStringList());
    }

    // An index line the program never writes is left out and said, naming the index, when the
    // window shows; the sound lines are read.
    void unsoundIndexSaid() {
        QTemporaryDir dir;
        const QString conf = dir.filePath("Orvi/orvivna.conf");
        const QString folder = TMemories::FolderBeside(conf);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + "/memory-2.s1p", CircleFile(20)));
        QVERIFY(WriteFile(folder + "/index.txt", "Orvi VNA memories 1\n"
                                                 "2\t1\t#9467BD\t2027-01-02T10:00:00Z\t\tkept\n"
                                                 "12\t1\t#9467BD\t2027-01-02T10:00:00Z\t\ttwelve\n"
                                                 "3\t1\t#9467BD\t2027-01-02T10:00:00Z\t\tno file\n"));
        TMainForm form(WithSettings(conf));
        QVERIFY(ShowActive(form));
        QCOMPARE(form.Session().Memories().Count(), 1);
        QCOMPARE(form.Session().Memories().At(1)->Name, QStringLiteral("kept"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(folder + "/index.txt") && warnings[0].contains("line 3:") &&
                     warnings[0].contains("Memory 3 was not read back."),
                 qPrintable(warnings[0]));
    }

    // File > Logbook: three sweeps of the antenna added with their notes are three rows of their
    // figures and three dots in each strip of the small plot, left to right; an entry opens as a
    // memory and as the sweep on screen; the name's separators stay inside the logbook.
    void logOfThreeEntries() {
        QTemporaryDir dir;
        const QString conf = dir.filePath("Orvi/orvivna.conf");
        const auto sim = StartedSim(orvi::sim::TLoadModel::Resonant);
        TMainForm form(PortOf(*sim, WithSettings(conf)));
        QVERIFY(ShowActive(form));
        QVERIFY(EnterSetting(form, "eFstart", "13"));
        QVERIFY(EnterSetting(form, "eFend", "15.5"));
        QVERIFY(EnterSetting(form, "eSteps", "100"));
        QVERIFY(StartSweeping(form, 100));
        Control<QAction>(form, "actLogbook")->trigger();
        auto* view = form.findChild<TLogbookView*>("LogbookView");
        QVERIFY(view && QTest::qWaitForWindowExposed(view));
        auto* antenna = view->findChild<QComboBox*>("cbLogAntenna");
        // Named for screen readers, as the other tool windows' controls are.
        QCOMPARE(antenna->accessibleName(), QStringLiteral("Antenna"));
        QCOMPARE(view->findChild<QTableWidget*>("tblLog")->accessibleName(), QStringLiteral("Log entries"));
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        antenna->setFocus();
        QTest::keyClicks(antenna, "../roof dipole");
        const QStringList notes = {"first", "new coax", "after the storm"};
        const int steps[] = {100, 150, 200};
        // Stamped on days 0, 1 and 10 of 2027 (as an export is, by SOURCE_DATE_EPOCH).
        const qint64 days[] = {0, 1, 10};
        const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
        for (int e = 0; e < 3; ++e) {
            qputenv("SOURCE_DATE_EPOCH", QByteArray::number(1798761600 + days[e] * 86400));
            if (e > 0) {
                QVERIFY(EnterSetting(form, "eSteps", QString::number(steps[e])));
                QVERIFY(QTest::qWaitFor([&] { return form.Points().Count() == steps[e]; }, 10000));
            }
            auto* note = view->findChild<QLineEdit*>("eLogNote");
            QApplication::setActiveWindow(view);
            QVERIFY(QTest::qWaitForWindowActive(view));
            note->setFocus();
            QTest::keyClicks(note, notes[e]);
            QTest::mouseClick(view->findChild<QPushButton*>("btnLogAdd"), Qt::LeftButton);
        }
        if (epoch.isNull())
            qunsetenv("SOURCE_DATE_EPOCH");
        else
            qputenv("SOURCE_DATE_EPOCH", epoch);
        Control<QPushButton>(form, "btnStart")->click();
        QCOMPARE(errors, QStringList());
        const QString root = TLogbook::RootBeside(conf);
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"%2E%2E%2Froof%20dipole"});
        QCOMPARE(TLogbook(root).Antennas(), QStringList{"../roof dipole"});

        const TLogbook::TLog& log = view->Log();
        QCOMPARE(log.Entries.size(), size_t(3));
        auto* table = view->findChild<QTableWidget*>("tblLog");
        QCOMPARE(TableColumn(*table, 1), notes);
        QStringList resonances;
        QStringList bandwidths;
        for (int e = 0; e < 3; ++e) {
            const orvi::TReferenceRead read = orvi::ReadSweepFile(log.Entries[size_t(e)].Path.toStdString());
            QVERIFY2(read.Trace, read.Message.c_str());
            QCOMPARE(int(read.Trace->Points.size()), steps[e]);
            const orvi::TLogFigures f = orvi::LogFigures(read.Trace->Points);
            QVERIFY(f.ResonanceMHz && std::abs(*f.ResonanceMHz - 14.2) < 0.1);
            resonances << QString::fromStdString(orvi::LogFigureMHz(f.ResonanceMHz));
            bandwidths << QString::fromStdString(orvi::LogBandwidthText(f.Band2));
        }
        QCOMPARE(TableColumn(*table, 2), resonances);
        QCOMPARE(TableColumn(*table, 4), bandwidths);

        QCOMPARE(log.Entries[2].Record.Date, std::string("2027-01-11T00:00:00Z"));
        // Each figure a dot in its colour, along the time axis: day 1 a tenth of the way to day 10.
        const QImage& picture = view->PlotPicture();
        for (int s = 0; s < TLogbookView::lsCount; ++s) {
            const auto series = static_cast<TLogbookView::TSeries>(s);
            std::vector<QPoint> at;
            for (int e = 0; e < 3; ++e) {
                const std::optional<QPoint> place = view->PlotPlace(series, e);
                QVERIFY(place);
                QCOMPARE(picture.pixel(*place) & 0xFFFFFFu,
                         ToQRgb(TLogbookView::kSeriesColors[size_t(s)]) & 0xFFFFFFu);
                at.push_back(*place);
            }
            const double span = at[2].x() - at[0].x();
            QVERIFY(span > 200);
            QVERIFY2(std::abs((at[1].x() - at[0].x()) - span / 10.0) <= 1.0,
                     qPrintable(QString("%1 %2 %3").arg(at[0].x()).arg(at[1].x()).arg(at[2].x())));
        }

        const int before = form.Session().Memories().Count();
        table->selectRow(1);
        QTest::mouseClick(view->findChild<QPushButton*>("btnLogOpenMemory"), Qt::LeftButton);
        QCOMPARE(form.Session().Memories().Count(), before + 1);
        const auto& opened = form.Session().Memories().At(before);
        QVERIFY(opened && opened->Name.startsWith("../roof dipole "));
        QCOMPARE(opened->Points.size(), size_t(150));
        table->selectRow(2);
        QTest::mouseClick(view->findChild<QPushButton*>("btnLogOpenSweep"), Qt::LeftButton);
        QCOMPARE(form.Points().Count(), 200);
        QVERIFY(!form.Session().Measurement().SavedName().isEmpty());
        QCOMPARE(errors, QStringList());
    }
};

QTEST_MAIN(TestMemories)
} // namespace test_memories

#include "test_memories.moc"
