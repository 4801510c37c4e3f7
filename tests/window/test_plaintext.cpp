// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside holding markup (a folder "<img src=/nonexistent>", a file "<h1>big<b>[*].s1p", a
// cable "<h1>coax<b>") shown as they are, through every way they come in: the
// message boxes, the status line and its tip, the window title, the port list, the distance-to-fault
// view; and no label or tip anywhere takes a piece of them for markup.
#include "../formdriver.h"
#include "../idealcalibration.h"
#include "../simwindow.h"
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/dtf.h"
#include "gui/dtfview.h"
#include "gui/mainform.h"
#include "sim/feedline.h"
#include "sim/model.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

namespace test_plaintext {

namespace {

const QString kImg = QStringLiteral("<img src=/nonexistent>");
const QString kBig = QStringLiteral("<h1>big<b>[*]");
const QString kCable = QStringLiteral("<h1>coax<b>");
const QByteArray kSweepText = "# MHz S MA R 50\n10 0.5 30\n11 0.2 90\n12 0.1 0\n13 0.3 120\n14 0.6 170\n";

// What Qt shows for a text of that format: markup parsed where Qt takes the text for it.
QString Shown(const QString& Text, Qt::TextFormat Format = Qt::AutoText) {
    if (Format == Qt::PlainText || (Format == Qt::AutoText && !Qt::mightBeRichText(Text))) return Text;
    QTextDocument document;
    document.setHtml(Text);
    return document.toPlainText();
}

void Write(const QString& Path, const QByteArray& Text) {
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text) != Text.size())
        qFatal("can't write %s", qPrintable(Path));
}

// The texts the program shows while Act runs: every message box, answered with OK.
QStringList BoxesDuring(const std::function<void()>& Act) {
    QStringList boxes;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxes << Shown(box->text(), box->textFormat());
                box->accept();
            }
    });
    watch.start();
    Act();
    return boxes;
}

// One place the program shows a name in, as Qt shows it.
struct TPlace {
    QString Where;
    QString Shown;
};

QString LabelShown(const QWidget& Window, const char* Name) {
    const auto* label = Window.findChild<QLabel*>(QString::fromLatin1(Name));
    return label ? Shown(label->text(), label->textFormat()) : QStringLiteral("(no %1)").arg(Name);
}

QString TipShown(const QWidget& Window, const char* Name) {
    const auto* widget = Window.findChild<QWidget*>(QString::fromLatin1(Name));
    return widget ? Shown(widget->toolTip()) : QStringLiteral("(no %1)").arg(Name);
}

// Every label, tip, combo entry and window title of the program whose text holds a piece of a name
// but that does not show it as it is.
QStringList Mangled() {
    QStringList mangled;
    // A word of each name that markup does not change.
    const std::pair<QString, const char*> names[] = {{kImg, "nonexistent"}, {kBig, "big"}, {kCable, "coax"}};
    const auto check = [&](const QString& Where, const QString& Raw, const QString& Seen) {
        for (const auto& [name, word] : names)
            if (Raw != Seen && Raw.contains(QLatin1String(word)) && !Seen.contains(name))
                mangled << Where + QStringLiteral(": ") + Seen;
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets << top;
        for (QWidget* w : widgets) {
            const QString where = w->objectName().isEmpty()
                                      ? QString::fromLatin1(w->metaObject()->className())
                                      : w->objectName();
            if (const auto* label = qobject_cast<QLabel*>(w))
                check(where, label->text(), Shown(label->text(), label->textFormat()));
            check(where + QStringLiteral(" tip"), w->toolTip(), Shown(w->toolTip()));
            if (const auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i) {
                    const QString tip = combo->itemData(i, Qt::ToolTipRole).toString();
                    check(where + QStringLiteral(" entry tip"), tip, Shown(tip));
                }
            if (w->isWindow() && w->windowHandle())
                check(where + QStringLiteral(" title"), w->windowTitle(), w->windowHandle()->title());
        }
    }
    return mangled;
}

using orvi::sim::TFeedLine;

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString folder; // "<img src=/nonexistent>" inside the temporary folder

    QString Conf() const { return folder + QStringLiteral("/orvivna.conf"); }
    // A file named after the markup in the folder of markup, its native path.
    QString Named(const QString& Ending) const { return folder + QLatin1Char('/') + kBig + Ending; }

    // The window on Options with its settings in the folder of markup, shown; the boxes it showed on
    // the way.
    std::unique_ptr<TMainForm> Started(TStartOptions Options, QStringList& Boxes) {
        Options.SettingsFile = Conf().toStdString();
        std::unique_ptr<TMainForm> form;
        Boxes << BoxesDuring([&] {
            form = std::make_unique<TMainForm>(Options);
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get())) form.reset();
        });
        return form;
    }

    QList<TPlace> RefusedSweep() {
        Write(Named(".s1p"), "junk\n");
        TStartOptions options;
        options.SweepPath = Named(".s1p").toStdString();
        QStringList boxes;
        const auto form = Started(options, boxes);
        return {{"error box", boxes.join('\n')}};
    }

    QList<TPlace> OpenedSweep() {
        Write(Named(".s1p"), kSweepText);
        TStartOptions options;
        options.SweepPath = Named(".s1p").toStdString();
        QStringList boxes;
        const auto form = Started(options, boxes);
        if (!form) return {};
        return {{"status", LabelShown(*form, "lblStatus")},
                {"status tip", TipShown(*form, "lblStatus")},
                {"title", form->windowHandle()->title()},
                {"mangled", Mangled().join('\n')}};
    }

    QList<TPlace> Port() {
        const auto sim = StartedSim(NeverAnswers());
        const QString port = Named("port");
        QFile::remove(port);
        if (!QFile::link(QString::fromStdString(sim->SlavePath()), port)) return {};
        TStartOptions options;
        options.ExtraPorts = {port.toStdString()};
        QStringList boxes;
        auto form = Started(options, boxes);
        if (!form) return {};
        auto* ports = Control<QComboBox>(*form, "cbComPort");
        QList<TPlace> places{{"port list", ports->itemText(ports->currentIndex())}};
        Control<QPushButton>(*form, "btnStart")->click();
        places << TPlace{"opening status tip", TipShown(*form, "lblStatus")}
               << TPlace{"mangled", Mangled().join('\n')};
        return places;
    }

    QList<TPlace> RefusedCalibration() {
        Write(Named("cal.txt"), "junk\n");
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/file", Named("cal.txt"));
        QStringList boxes;
        const auto form = Started({}, boxes);
        return {{"warning box", boxes.join('\n')}};
    }

    QList<TPlace> RememberedCalibration() {
        Write(Named("cal.txt"), IdealCalibrationText({1000, 30000, 20, 400000000}));
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/file", Named("cal.txt"));
        QStringList boxes;
        const auto form = Started({}, boxes);
        if (!form) return {};
        const QStringList about = BoxesDuring([&] { Control<QAction>(*form, "actAbout")->trigger(); });
        return {{"about box", about.join('\n')}, {"mangled", Mangled().join('\n')}};
    }

    QList<TPlace> Cable() {
        Write(folder + QStringLiteral("/cables.txt"),
              (kCable + " | " + QString::number(orvi::kDefaultVelocityFactor) + " | 50 | 1:1 1000:30\n" +
               kBig + "\n")
                  .toUtf8());
        TFeedLine line;
        line.Pieces = {{30, 50}};
        line.VelocityFactor = orvi::kDefaultVelocityFactor;
        line.End = orvi::sim::TLineEnd::Open;
        const auto instrument = StartedSim(line);
        TStartOptions options;
        options.ExtraPorts = {instrument->SlavePath()};
        QStringList boxes;
        auto form = Started(options, boxes);
        if (!form) return {};
        boxes << BoxesDuring([&] { Control<QAction>(*form, "actDistanceToFault")->trigger(); });
        auto* view = form->findChild<TDtfView*>(QStringLiteral("DtfView"));
        if (!view || !QTest::qWaitForWindowExposed(view)) return {};
        auto* cables = view->findChild<QComboBox*>(QStringLiteral("cbDtfCable"));
        QList<TPlace> places{{"cable list box", boxes.join('\n')},
                             {"cable entry", cables->itemText(0)},
                             {"cable entry tip", Shown(cables->itemData(0, Qt::ToolTipRole).toString())}};
        // The loss read at a point of the picture names the cable whose figure it is compared with.
        Control<QPushButton>(*form, "btnStart")->click();
        const orvi::THarmonicPlan& plan = view->Plan();
        if (!QTest::qWaitFor(
                [&] {
                    return view->Transformed() && form->Session().Measurement().Request().Steps == plan.Steps;
                },
                20000))
            return places;
        auto* show = view->findChild<QComboBox*>(QStringLiteral("cbDtfShow"));
        show->setCurrentIndex(show->count() - 1);
        const QRectF area = view->CurveArea();
        QTest::mouseClick(
            view->findChild<QWidget*>(QStringLiteral("DtfPlot")), Qt::LeftButton, Qt::NoModifier,
            QPoint(qRound(view->ColumnOfPoint(form->Points().Count() / 2)), qRound(area.center().y())));
        places << TPlace{"marker label", LabelShown(*view, "lblDtfMarker")}
               << TPlace{"mangled", Mangled().join('\n')};
        return places;
    }

    QList<TPlace> Export() {
        // The folder it would go into can't be written: a file stands in its place.
        Write(Named(""), "a file, not a folder\n");
        QStringList boxes;
        const auto form = Started({}, boxes);
        if (!form) return {};
        const orvi::TSweepRequest request{1000, 31000, 30, 400000000};
        DeliverSweep(*form, request, SweepBytes(request.Steps, [](int32_t) { return std::pair{512, 300}; }));
        TDialogs::SaveFileNameHook = [&](const QString&, const QString&, const QString&) {
            return Named("/sweep.s1p");
        };
        const QStringList told = BoxesDuring([&] { Control<QAction>(*form, "actExportSweep")->trigger(); });
        TDialogs::SaveFileNameHook = nullptr;
        return {{"error box", told.join('\n')}};
    }

    QList<TPlace> Reference() {
        Write(Named(".s1p"), kSweepText);
        TStartOptions options;
        options.ReferencePath = Named(".s1p").toStdString();
        QStringList boxes;
        const auto form = Started(options, boxes);
        if (!form) return {};
        return {{"notice", LabelShown(*form, "lblStatus")},
                {"notice tip", TipShown(*form, "lblStatus")},
                {"mangled", Mangled().join('\n')}};
    }

    // A way in: what it makes the program show, and the name to be seen as it is at each place.
    struct TWayIn {
        const char* Row;
        QList<TPlace> (TestPlainText::*Run)();
        QList<std::pair<const char*, QString>> Seen;
    };
    std::vector<TWayIn> Ways() const {
        const QString in = dir.filePath(kImg) + QLatin1Char('/');
        const QString native = QDir::toNativeSeparators(in);
        return {{"sweep file refused", &TestPlainText::RefusedSweep, {{"error box", native + kBig + ".s1p"}}},
                {"sweep file opened",
                 &TestPlainText::OpenedSweep,
                 {{"status", kBig + ".s1p"}, {"status tip", kBig + ".s1p"}, {"title", kBig + ".s1p"}}},
                {"--port",
                 &TestPlainText::Port,
                 {{"port list", in + kBig + "port"}, {"opening status tip", in + kBig + "port"}}},
                {"remembered calibration refused",
                 &TestPlainText::RefusedCalibration,
                 {{"warning box", native + kBig + "cal.txt"}}},
                {"remembered calibration in use",
                 &TestPlainText::RememberedCalibration,
                 {{"about box", in + kBig + "cal.txt"}}},
                {"cable list",
                 &TestPlainText::Cable,
                 {{"cable list box", native + "cables.txt"},
                  {"cable entry", kCable},
                  {"cable entry tip", kCable},
                  {"marker label", kCable}}},
                {"export", &TestPlainText::Export, {{"error box", in + kBig + "/sweep.s1p"}}},
                {"reference", &TestPlainText::Reference, {{"notice tip", kBig + ".s1p"}}}};
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        folder = dir.filePath(kImg);
    }
    void init() {
        QVERIFY(QDir(folder).removeRecursively() || !QDir(folder).exists());
        QVERIFY(QDir().mkpath(folder));
    }

    // Each way in, with the places it shows a name in and the name as it must be seen there; and
    // nowhere a piece of a name taken for markup.
    void namesShownAsTheyAre_data() {
        QTest::addColumn<int>("way");
        for (size_t i = 0; i < Ways().size(); ++i)
            QTest::newRow(Ways()[i].Row) << int(i);
    }
    void namesShownAsTheyAre() {
        QFETCH(int, way);
        const TWayIn in = Ways()[size_t(way)];
        const QList<TPlace> shown = (this->*in.Run)();
        for (const auto& [where, name] : in.Seen) {
            const auto at =
                std::find_if(shown.begin(), shown.end(), [&](const TPlace& P) { return P.Where == where; });
            QVERIFY2(at != shown.end(), qPrintable(QStringLiteral("%1: not reached").arg(where)));
            QVERIFY2(at->Shown.contains(name), qPrintable(QStringLiteral("%1: %2").arg(where, at->Shown)));
        }
        for (const TPlace& place : shown)
            if (place.Where == "mangled") QVERIFY2(place.Shown.isEmpty(), qPrintable(place.Shown));
    }
};

QTEST_MAIN(TestPlainText)
} // namespace test_plaintext
#include "test_plaintext.moc"
