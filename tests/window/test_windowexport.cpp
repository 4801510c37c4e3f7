// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's exports: the sweep on screen read back value by value in both formats, the plot as
// PNG and on the clipboard, and writes that fail without touching what was there.
#include "../formdriver.h"
#include "core/reference.h"
#include "mainform.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// A sweep of varied words: every point differs in both readings.
std::vector<uint8_t> Varied(int32_t Steps) {
    return SweepBytes(Steps, [](int32_t i) { return std::pair{(i * 37 + 5) % 1024, (i * 53 + 11) % 1024}; });
}

QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes the immutable flag from a folder on the way out, whatever the test's outcome.
struct TImmutable {
    QString Path;
    bool Set = false;
    explicit TImmutable(const QString& Folder) : Path(Folder) {
        Set = QProcess::execute("chattr", {"+i", Path}) == 0;
    }
    ~TImmutable() {
        if (Set) QProcess::execute("chattr", {"-i", Path});
    }
};

} // namespace

class TestWindowExport : public QObject {
    Q_OBJECT

    QStringList errors;
    QStringList proposed;
    QString answer; // the path the save dialog answers with

    std::unique_ptr<TMainForm> SweptForm(const TScanParameters& Request) {
        auto form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
        DeliverSweep(*form, Request, Varied(Request.Steps));
        return form;
    }

    static void Trigger(TMainForm& Form, const char* Action) {
        QAction* action = Control<QAction>(Form, Action);
        QVERIFY2(action && action->isEnabled(), Action);
        action->trigger();
    }

private slots:
    void init() {
        errors.clear();
        proposed.clear();
        TMainForm::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TMainForm::SaveFileNameHook = [this](const QString&, const QString& Proposed, const QString&) {
            proposed << Proposed;
            return answer;
        };
    }
    void cleanup() {
        TMainForm::ErrorBoxHook = nullptr;
        TMainForm::SaveFileNameHook = nullptr;
    }

    // Both formats read back give the points the window converted, value for value.
    void exportReadBack_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Touchstone") << "sweep.s1p";
        QTest::newRow("CSV") << "sweep.CSV";
    }

    void exportReadBack() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        auto form = SweptForm({1000, 31000, 300, orvi::DDSStepPerKHz(400000000)});
        QVERIFY(form);
        answer = dir.filePath(name);
        Trigger(*form, "actExportSweep");
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        const QByteArray bytes = ReadAll(answer);
        const orvi::TReferenceKind kind = orvi::ReferenceKindOf(answer.toStdString());
        const orvi::TReferenceRead read = orvi::ReadReference(bytes.toStdString(), kind);
        QVERIFY2(read.Trace, read.Message.c_str());
        const std::vector<TVNAEntry>& got = read.Trace->Points;
        QCOMPARE(int(got.size()), form->Points().Count());
        for (int i = 0; i < form->Points().Count(); ++i) {
            const TVNAEntry& want = *form->Points().Get(i);
            const TVNAEntry& e = got[size_t(i)];
            QCOMPARE(e.FFrequency, want.FFrequency);
            QCOMPARE(e.FMagnitude, want.FMagnitude);
            QCOMPARE(e.FAngle, want.FAngle);
            if (kind == orvi::TReferenceKind::Csv) {
                // The CSV carries every value and the raw words as they were.
                QCOMPARE(e.FADCMagnitude, want.FADCMagnitude);
                QCOMPARE(e.FADCAngle, want.FADCAngle);
                for (auto field : {&TVNAEntry::FSWR, &TVNAEntry::FReturnLoss, &TVNAEntry::FZ, &TVNAEntry::FRs,
                                   &TVNAEntry::FXs, &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
                    QCOMPARE(e.*field, want.*field);
            } else {
                QVERIFY(std::abs(e.FSWR - want.FSWR) <= 1e-9 * want.FSWR ||
                        (std::isinf(e.FSWR) && std::isinf(want.FSWR)));
            }
        }
        if (kind == orvi::TReferenceKind::Touchstone) {
            const QString text = QString::fromUtf8(bytes);
            QVERIFY(text.contains("! Start: 1 MHz\n! End: 31 MHz\n! Steps: 300\n! DDS clock: 400000000 Hz\n"
                                  "! R.L. calibration: -0.7 dB\n"));
            QVERIFY(text.contains("\n# Hz S MA R 50\n"));
        }
        // The next dialog starts in the folder written to.
        Trigger(*form, "actExportSweep");
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), QFileInfo(answer).absolutePath());
    }

    // Refusals and a cancelled dialog write nothing.
    void exportRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int32_t>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown ending") << "sweep.txt" << 31000 << "the name's ending chooses the format";
        QTest::newRow("start equals end") << "sweep.s1p" << 1000 << "exported as CSV (.csv)";
        QTest::newRow("cancelled") << "" << 31000 << "";
    }

    void exportRefused() {
        QFETCH(QString, name);
        QFETCH(int32_t, end);
        QFETCH(QString, message);
        QTemporaryDir dir;
        auto form = SweptForm({1000, end, 50, orvi::DDSStepPerKHz(400000000)});
        QVERIFY(form);
        answer = name.isEmpty() ? QString() : dir.filePath(name);
        Trigger(*form, "actExportSweep");
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        if (message.isEmpty()) {
            QVERIFY(errors.isEmpty());
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.front().contains(message), qPrintable(errors.front()));
        }
    }

    void plotImageAndClipboard() {
        QTemporaryDir dir;
        auto form = SweptForm({1000, 31000, 300, orvi::DDSStepPerKHz(400000000)});
        QVERIFY(form);
        ClickPlot(*form, Qt::LeftButton, 400);
        answer = dir.filePath("plot.png");
        Trigger(*form, "actSavePlotImage");
        QVERIFY(errors.isEmpty());
        const QImage shown = form->ComposedPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QImage(answer).convertToFormat(QImage::Format_RGB32), shown);
        Trigger(*form, "actCopyPlot");
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), shown);
    }

    // A write that can't be done names the path and the system's reason and leaves what was there.
    // Tests run as root, whom a folder's permission bits do not stop: a folder that is a file, a folder
    // that does not exist, and a file size limit (a full disk as the writer sees it) stand in.
    void writeFails_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder is a file") << "file/sweep.csv"
                                          << "Not a directory";
        QTest::newRow("no such folder") << "gone/sweep.csv"
                                        << "No such file or directory";
        QTest::newRow("file too large") << "sweep.csv"
                                        << "File too large";
    }

    void writeFails() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        auto form = SweptForm({1000, 31000, 300, orvi::DDSStepPerKHz(400000000)});
        QVERIFY(form);
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        answer = dir.filePath(where);
        const bool limited = reason == "File too large";
        const QByteArray before = "what was there\n";
        rlimit saved{};
        if (limited) {
            QFile existing(answer);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write(before);
            existing.close();
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit small = saved;
            small.rlim_cur = 4096;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        Trigger(*form, "actExportSweep");
        if (limited) QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.front(), QString("Cannot write '%1': %2").arg(answer, reason));
        const QStringList left = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        const QStringList expected = limited ? QStringList{"file", "sweep.csv"} : QStringList{"file"};
        QCOMPARE(left, expected);
        if (limited) QCOMPARE(ReadAll(answer), before);
    }

    // A folder nobody may add to (the immutable flag stops root too): refused, the file in it untouched.
    void readOnlyFolder() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("locked");
        QVERIFY(QDir().mkdir(folder));
        answer = folder + "/sweep.s1p";
        QFile existing(answer);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old\n");
        existing.close();
        auto form = SweptForm({1000, 31000, 300, orvi::DDSStepPerKHz(400000000)});
        QVERIFY(form);
        const TImmutable locked(folder);
        if (!locked.Set) QSKIP("chattr +i is not available on this file system");
        Trigger(*form, "actExportSweep");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().startsWith(QString("Cannot write '%1': ").arg(answer)),
                 qPrintable(errors.front()));
        QCOMPARE(ReadAll(answer), QByteArray("old\n"));
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"sweep.s1p"});
    }
};

QTEST_MAIN(TestWindowExport)
#include "test_windowexport.moc"
