// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's exports: the sweep on screen read back value by value in both formats, the plot as
// PNG and on the clipboard, and writes that fail without touching what was there.
#include "../formdriver.h"
#include "core/reactancesign.h"
#include "core/reference.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "gui/dialogs.h"
#include "gui/mainform.h"
#include "sim/feedline.h"
#include "sim/model.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <complex>
#include <csignal>
#include <sys/resource.h>

namespace test_windowexport {

namespace {

// A sweep of varied words: every point differs in both readings.
std::vector<uint8_t> Varied(int32_t Steps) {
    // Both multipliers are odd and so share no factor with 1024, which means neither word repeats
    // within 1024 steps. Point 0 gives (5, 11) and point 1 gives (42, 64). At point 28 the first
    // word wraps, 1041 becoming 17, so neighbouring points can also jump.
    return SweepBytes(Steps, [](int32_t i) { return std::pair{(i * 37 + 5) % 1024, (i * 53 + 11) % 1024}; });
}

// A sweep from 1 to 30 MHz of the reflection at each frequency, read through the simulator's perfect
// bridge.
template <typename TReflection> std::vector<uint8_t> LoadSweep(int32_t Steps, TReflection&& Reflection) {
    // The range 1000 to 30000 kHz is fixed here, so the request given to DeliverSweep with these
    // bytes must name the same range and the same Steps. Otherwise the window would assign the
    // readings to other frequencies than the ones they were computed for.
    return SweepBytes(Steps, [&](int32_t I) {
        const double hz = orvi::PointFrequencyMHz(1000, 30000, Steps, I) * 1e6;
        const orvi::sim::TWords w = orvi::sim::ReflectionToWords(Reflection(hz));
        return std::pair{int(w.Phase), int(w.Magnitude)};
    });
}

// The trap: inductive below its resonance, capacitive above.
std::vector<uint8_t> TrapSweep(int32_t Steps) {
    return LoadSweep(Steps,
                     [](double Hz) { return orvi::sim::Reflection(orvi::sim::TLoadModel::Parallel, Hz); });
}

// A file that cannot be opened reads as empty, so a missing export shows up in the callers as a
// failed comparison and not as an error of its own.
QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes the immutable flag from a folder on the way out, whatever the test's outcome.
struct TImmutable {
    QString Path;
    // True only when chattr ran and returned 0. A missing program gives a negative result and so
    // counts as not set, which readOnlyFolder() uses to skip.
    bool Set = false;
    explicit TImmutable(const QString& Folder) : Path(Folder) {
        Set = QProcess::execute("chattr", {"+i", Path}) == 0;
    }
    // Has to run before the temporary folder around it is deleted, because an immutable folder
    // cannot be emptied. An object of this type is therefore declared after its QTemporaryDir, so
    // that it is destroyed first.
    ~TImmutable() {
        if (Set) QProcess::execute("chattr", {"-i", Path});
    }
};

} // namespace

class TestWindowExport : public QObject {
    Q_OBJECT

    QStringList errors;
    // The path each save dialog was opened with, in order. exportReadBack() uses the last one to
    // see that the folder is remembered.
    QStringList proposed;
    QString answer; // the path the save dialog answers with

    std::unique_ptr<TMainForm> SweptForm(const orvi::TSweepRequest& Request) {
        auto form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
        DeliverSweep(*form, Request, Varied(Request.Steps));
        return form;
    }

    // A failed check in here leaves only this helper. The test is marked as failed, but its body
    // goes on with the next statement.
    static void Trigger(TMainForm& Form, const char* Action) {
        QAction* action = Control<QAction>(Form, Action);
        QVERIFY2(action && action->isEnabled(), Action);
        action->trigger();
    }

private slots:
    void init() {
        errors.clear();
        proposed.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::SaveFileNameHook = [this](const QString&, const QString& Proposed, const QString&) {
            proposed << Proposed;
            return answer;
        };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::SaveFileNameHook = nullptr;
    }

    // Both formats read back give the points the window converted, value for value.
    void exportReadBack_data() {
        // The capital ending in the second row also requires that the format be chosen without
        // regard to case.
        QTest::addColumn<QString>("name");
        QTest::newRow("Touchstone") << "sweep.s1p";
        QTest::newRow("CSV") << "sweep.CSV";
    }

    void exportReadBack() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        auto form = SweptForm({1000, 31000, 300, 400000000});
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
        } else {
            QVERIFY(bytes.startsWith(QByteArray::fromStdString(std::string(orvi::CsvHeader())) + '\n'));
        }
        // The next dialog starts in the folder written to.
        Trigger(*form, "actExportSweep");
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), QFileInfo(answer).absolutePath());
    }

    // File > Write the told sign in Touchstone exports: off at first, and the file unsigned; on, the
    // trap's sure points carry their sign, the others as before. The CSV holds the signs either way.
    void toldSignInExports() {
        QTemporaryDir dir;
        constexpr int32_t kSteps = 500;
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        DeliverSweep(*form, {1000, 30000, kSteps, 400000000}, TrapSweep(kSteps));
        QCOMPARE(form->Points().Count(), kSteps);
        auto* item = Control<QAction>(*form, "actToldSignTouchstone");
        QVERIFY(item);
        QVERIFY(Control<QMenu>(*form, "menuFile")->actions().contains(item));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());

        const auto exported = [&](const QString& Name) {
            answer = dir.filePath(Name);
            Trigger(*form, "actExportSweep");
            return QString::fromLatin1(ReadAll(answer)).split('\n', Qt::SkipEmptyParts);
        };
        const QStringList plain = exported("plain.s1p");
        item->trigger();
        QVERIFY(item->isChecked());
        const QStringList told = exported("told.s1p");
        const QStringList csv = exported("told.csv");
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(plain.size(), 10 + kSteps);
        QCOMPARE(told.size(), plain.size() + 1);
        QVERIFY(plain[8].endsWith("angles lie between 0 and 180 degrees."));
        QCOMPARE(told[9],
                 QStringLiteral("! Sign of the angle: told from the sweep's turning (sure points only; "
                                "the others unsigned, between 0 and 180 degrees)"));
        QCOMPARE(csv.size(), 1 + kSteps);

        const std::vector<orvi::TToldSign> signs =
            orvi::TellSigns(orvi::SignReadings(form->Points()), orvi::TSignBasis::Uncalibrated);
        int sure = 0;
        for (int32_t i = 0; i < kSteps; ++i) {
            const QStringList p = plain[10 + i].split(' ');
            const QStringList t = told[11 + i].split(' ');
            QCOMPARE(t[0], p[0]);
            QCOMPARE(t[1], p[1]);
            QVERIFY(!p[2].startsWith('-'));
            const orvi::TToldSign& s = signs[size_t(i)];
            const QStringList c = csv[1 + i].split(',');
            QCOMPARE(c.size(), 14);
            const QString symbol = s.Grade == orvi::TSignGrade::Unknown ? "?"
                                   : s.Sign == orvi::TSign::Positive    ? "+"
                                                                        : "-";
            QCOMPARE(c[13], symbol);
            if (s.Grade != orvi::TSignGrade::Sure) {
                QCOMPARE(t[2], p[2]);
                continue;
            }
            ++sure;
            const bool inductive = form->Points().Get(i)->FFrequency < orvi::sim::kParallelHz / 1e6;
            QCOMPARE(s.Sign, inductive ? orvi::TSign::Positive : orvi::TSign::Negative);
            QCOMPARE(t[2], inductive ? p[2] : "-" + p[2]);
            QCOMPARE(c[12], inductive ? c[6] : "-" + c[6]);
        }
        QVERIFY2(sure >= 450, qPrintable(QString::number(sure)));
        // Off again: the Touchstone text as at first, but for its date.
        item->trigger();
        const QStringList again = exported("again.s1p");
        QCOMPARE(again.mid(2), plain.mid(2));
    }

    // A load whose trace does not move tells no sign by its shape; the sign probe decides it, and the
    // export carries the probe's decisions and says so in its head.
    void probeSignsInExports() {
        QStringList boxes;
        TDialogs::WarningBoxHook = [&](const QString& M) { boxes << M; };
        TDialogs::ProbePromptHook = [](const QString&) {
            return std::optional<orvi::TProbe>(orvi::TProbe{orvi::TProbe::TKind::Capacitor, 220e-12});
        };
        TDialogs::StandardPromptHook = [](const QString&) { return true; };
        QTemporaryDir dir;
        constexpr int32_t kSteps = 500;
        const orvi::TSweepRequest request{1000, 30000, kSteps, 400000000};
        const std::complex<double> load(50.0, -30.0);
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        DeliverSweep(*form, request,
                     LoadSweep(kSteps, [&](double) { return orvi::sim::ReflectionFromImpedance(load); }));
        Control<QAction>(*form, "actToldSignTouchstone")->trigger();
        const auto exported = [&](const QString& Name) {
            answer = dir.filePath(Name);
            Trigger(*form, "actExportSweep");
            return QString::fromLatin1(ReadAll(answer)).split('\n', Qt::SkipEmptyParts);
        };
        const auto negative = [](const QStringList& Lines, int First, QChar Sep, int Column) {
            int n = 0;
            for (const QString& line : Lines.mid(First))
                n += line.section(Sep, Column, Column).startsWith('-');
            return n;
        };
        // Before the probe: no sure sign, no signed angle.
        const QStringList before = exported("before.s1p");
        // The head's last comment: SWR 1.8 over the whole sweep.
        QCOMPARE(before.size(), 12 + kSteps);
        QCOMPARE(before[10],
                 QString("! SWR < 2: from below 1.000 to above 29.942 MHz, more than 28.942 MHz"));
        QVERIFY(before[9].contains("told from the sweep's turning ("));
        QCOMPARE(negative(before, 11, ' ', 2), 0);

        Control<QAction>(*form, "actProbeSign")->trigger();
        // Begun after the part was said to be fitted; then the part taken off again.
        NextRequest(*form);
        DeliverSweep(*form, request, LoadSweep(kSteps, [&](double Hz) {
            const double xc = -1.0 / (2 * M_PI * Hz * 220e-12);
            return orvi::sim::ReflectionFromImpedance(load + std::complex<double>(0.0, xc));
        }));
        ConfirmSweep(*form);
        QCOMPARE(boxes.size(), 1);
        DeliverSweep(*form, request,
                     LoadSweep(kSteps, [&](double) { return orvi::sim::ReflectionFromImpedance(load); }));
        QCOMPARE(boxes.size(), 1);
        const QStringList after = exported("after.s1p");
        const QStringList csv = exported("after.csv");
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(after[9],
                 QStringLiteral("! Sign of the angle: told from the sweep's turning and the series-part "
                                "probe (sure points only; the others unsigned, between 0 and 180 "
                                "degrees)"));
        // The probe's count of told points, and every one of them capacitive in both files.
        const int signedAngles = negative(after, 11, ' ', 2);
        QVERIFY2(signedAngles >= 400, qPrintable(QString::number(signedAngles)));
        QVERIFY2(boxes[0].contains(QString(" %1 of 500 points").arg(signedAngles)), qPrintable(boxes[0]));
        int minus = 0, plus = 0;
        for (const QString& row : csv.mid(1)) {
            minus += row.endsWith(",-");
            plus += row.endsWith(",+");
        }
        QCOMPARE(minus, signedAngles);
        QCOMPARE(plus, 0);
        QCOMPARE(negative(csv, 1, ',', 12), signedAngles);
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::ProbePromptHook = nullptr;
        TDialogs::StandardPromptHook = nullptr;
    }

    // Trace > Feed line…: a series-RLC antenna behind 15 m of lossy coax, the line taken off. The status
    // line names the line, the lowest SWR is the antenna's at its resonance with its own Rs, the exports
    // hold the antenna and name the line; none puts the sweep at the port back.
    void feedLineTakenOff() {
        QStringList boxes;
        TDialogs::WarningBoxHook = [&](const QString& M) { boxes << M; };
        std::optional<orvi::TFeedLine> asked = orvi::FigureFeedLine(15.0, 0.66, 2.0);
        std::optional<orvi::TFeedLine> shownAsNow;
        size_t listed = 0;
        TDialogs::FeedLinePromptHook = [&](const std::vector<orvi::TCable>& Cables,
                                           const std::optional<orvi::TFeedLine>& Current) {
            listed = Cables.size();
            shownAsNow = Current;
            return TFeedLineAnswer{true, asked};
        };
        QTemporaryDir dir;
        constexpr int32_t kSteps = 300;
        const orvi::TSweepRequest request{13500, 15000, kSteps, 400000000};
        orvi::sim::TFeedLine coax;
        coax.Pieces = {{15.0, orvi::sim::kReferenceOhms}};
        coax.End = orvi::sim::TLineEnd::Model;
        coax.EndModel = orvi::sim::TLoadModel::Resonant;
        auto form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        DeliverSweep(*form, request, SweepBytes(kSteps, [&](int32_t I) {
            const double hz = orvi::PointFrequencyMHz(13500, 15000, kSteps, I) * 1e6;
            const orvi::sim::TWords w = orvi::sim::ReflectionToWords(orvi::sim::FeedLineReflection(coax, hz));
            return std::pair{int(w.Phase), int(w.Magnitude)};
        }));
        const auto lowSWRText = [&](const char* Column) {
            return Control<QLabel>(*form, (std::string("lowswr_") + Column).c_str())->text();
        };
        const QString portMHz = lowSWRText("F");
        Trigger(*form, "actFeedLine");
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(boxes.isEmpty());
        QVERIFY(listed > 0); // the list built in
        QVERIFY(!shownAsNow);
        QVERIFY2(form->StatusText().startsWith("Feed line taken off: 15 m of line (VF 0.66 +/- 2 %; 2 dB/100 "
                                               "m at 10 MHz +/- 20 %; 50 ohms)"),
                 qPrintable(form->StatusText()));
        // The antenna's dip, not the port's, and its own resistance there.
        QVERIFY2(std::fabs(lowSWRText("F").toDouble() - orvi::sim::kResonantHz / 1e6) <= 1.5 / kSteps,
                 qPrintable(lowSWRText("F") + " (at the port " + portMHz + ")"));
        QVERIFY2(std::fabs(lowSWRText("Rs").toDouble() - 55.0) <= 0.05 * 55.0 + 2.0,
                 qPrintable(lowSWRText("Rs")));
        // The row's tip carries the antenna with the spread of the line's tolerances.
        const QString tip = Control<QLabel>(*form, "lowswr_Rs")->toolTip();
        QVERIFY2(tip.contains(" MHz at the antenna: ") && tip.contains(" \u00B1 "), qPrintable(tip));

        answer = dir.filePath("antenna.s1p");
        Trigger(*form, "actExportSweep");
        QVERIFY(
            QString::fromLatin1(ReadAll(answer)).contains("\n! Feed line taken off: 15 m of line (VF 0.66"));
        answer = dir.filePath("antenna.csv");
        Trigger(*form, "actExportSweep");
        QVERIFY(
            ReadAll(answer).startsWith(QByteArray::fromStdString(std::string(orvi::kFeedCsvHeader)) + '\n'));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        // Asked again: the dialog starts from the line taken off; none brings the port back.
        asked.reset();
        Trigger(*form, "actFeedLine");
        QVERIFY(shownAsNow && shownAsNow->Metres == 15.0);
        QCOMPARE(lowSWRText("F"), portMHz);
        QVERIFY(!form->StatusText().contains("Feed line taken off"));
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::FeedLinePromptHook = nullptr;
    }

    // The feed-line dialog itself: a cable of the list takes the list's figures (shown, not to be typed
    // over), a line given by its figures takes those typed, None gives no line, Cancel nothing.
    void feedLineDialog_data() {
        QTest::addColumn<int>("entry"); // 0 none, 1 the cable, 2 a line given by its figures
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected"); // FeedLineText of the answer; "none"; "cancelled"
        QTest::newRow("the list's cable")
            << 1 << true << "12.5 m of RG-58 (VF 0.66 +/- 2 %; 4.6 dB/100 m at 10 MHz +/- 10 %; 50 ohms)";
        QTest::newRow("a line by its figures")
            << 2 << true << "12.5 m of line (VF 0.7 +/- 2 %; 3 dB/100 m at 10 MHz +/- 10 %; 50 ohms)";
        QTest::newRow("none") << 0 << true << "none";
        QTest::newRow("cancelled") << 1 << false << "cancelled";
    }
    void feedLineDialog() {
        QFETCH(int, entry);
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const orvi::TCableList list = orvi::ReadCableList("RG-58 | 0.66 | 50 | 1:1.3  10:4.6  50:10.8\n");
        bool filled = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const auto edit = [&](const char* Name) { return dialog->findChild<QLineEdit*>(Name); };
            dialog->findChild<QComboBox*>("cbFeedCable")->setCurrentIndex(entry);
            filled = edit("eFeedVF")->isReadOnly() == (entry == 1) &&
                     edit("eFeedMetres")->isEnabled() == (entry > 0);
            if (entry == 1)
                filled = filled && edit("eFeedVF")->text() == "0.66" && edit("eFeedLoss")->text() == "4.6";
            edit("eFeedMetres")->setText("12.5");
            edit("eFeedLossTolerance")->setText("10");
            if (entry == 2) {
                edit("eFeedVF")->setText("0.7");
                edit("eFeedLoss")->setText("3");
            }
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        const TFeedLineAnswer given = TDialogs(form).AskFeedLine(list.Cables, std::nullopt);
        QVERIFY(filled);
        const QString got = !given.Accepted ? "cancelled"
                            : given.Line    ? QString::fromStdString(orvi::FeedLineText(*given.Line))
                                            : "none";
        QCOMPARE(got, expected);
    }

    // Refusals and a cancelled dialog write nothing.
    void exportRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int32_t>("end");
        QTest::addColumn<QString>("message");
        // Each row gives a part of the expected message. An empty one means that no error box may
        // appear, as after a cancelled dialog.
        QTest::newRow("unknown ending") << "sweep.txt" << 31000 << "the name's ending chooses the format";
        QTest::newRow("start equals end") << "sweep.s1p" << 1000 << "exported as CSV (.csv)";
        QTest::newRow("cancelled") << "" << 31000 << "";
    }

    void exportRefused() {
        QFETCH(QString, name);
        QFETCH(int32_t, end);
        QFETCH(QString, message);
        QTemporaryDir dir;
        auto form = SweptForm({1000, end, 50, 400000000});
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
        auto form = SweptForm({1000, 31000, 300, 400000000});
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

    // On request the saved and copied picture carries a title and the date above the plot and the
    // values of the lowest SWR and the markers below it, drawn and in the PNG's text; the plot between
    // is the one shown, pixel for pixel. Without a title typed it is the sweep's source.
    void plotImageWithCaption_data() {
        QTest::addColumn<QString>("title"); // typed; empty: none asked for
        QTest::newRow("typed title") << "Dipole, after trim";
        QTest::newRow("the source") << "";
    }
    void plotImageWithCaption() {
        QFETCH(QString, title);
        QTemporaryDir dir;
        auto form = SweptForm({1000, 31000, 300, 400000000});
        QVERIFY(form);
        ClickPlot(*form, Qt::LeftButton, 400);
        if (title.isEmpty()) {
            Trigger(*form, "actPlotCaption");
        } else {
            TDialogs::TextPromptHook = [&](const QString&) { return std::optional<QString>(title); };
            Trigger(*form, "actPlotTitle");
            TDialogs::TextPromptHook = nullptr;
        }
        QVERIFY(Control<QAction>(*form, "actPlotCaption")->isChecked());
        answer = dir.filePath("plot.png");
        Trigger(*form, "actSavePlotImage");
        QVERIFY(errors.isEmpty());
        const QImage saved(answer);
        const QImage shown = form->ComposedPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.width(), shown.width());
        QVERIFY(saved.height() > shown.height() + 40);
        QCOMPARE(saved.text("Title"),
                 title.isEmpty() ? QString("Orvi VNA: ") + form->Session().Source() : title);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")
                     .match(saved.text("Creation Time"))
                     .hasMatch(),
                 qPrintable(saved.text("Creation Time")));
        const QStringList lines = saved.text("Description").split('\n');
        QCOMPARE(lines.size(), 2); // the lowest SWR and marker 1
        QVERIFY2(lines[0].startsWith("Lowest SWR: " + Control<QLabel>(*form, "lowswr_F")->text() +
                                     " MHz   SWR " + Control<QLabel>(*form, "lowswr_SWR")->text()),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("Marker 1: " + Control<QLabel>(*form, "marker1_F")->text() + " MHz"),
                 qPrintable(lines[1]));
        // The plot lies whole in the picture, below the title's band; ink above and below it.
        const QImage rgb = saved.convertToFormat(QImage::Format_RGB32);
        int top = -1;
        for (int y = 0; y + shown.height() <= rgb.height() && top < 0; ++y)
            if (rgb.copy(0, y, shown.width(), shown.height()) == shown) top = y;
        QVERIFY(top > 10);
        const auto ink = [&](int From, int To) {
            int n = 0;
            for (int y = From; y < To; ++y)
                for (int x = 0; x < rgb.width(); ++x)
                    n += qGray(rgb.pixel(x, y)) < 100;
            return n;
        };
        QVERIFY(ink(0, top) > 50);
        QVERIFY(ink(top + shown.height(), rgb.height()) > 100);
        Trigger(*form, "actCopyPlot");
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), rgb);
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
        auto form = SweptForm({1000, 31000, 300, 400000000});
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
        auto form = SweptForm({1000, 31000, 300, 400000000});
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
} // namespace test_windowexport
#include "test_windowexport.moc"
