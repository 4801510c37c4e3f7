// SPDX-License-Identifier: GPL-3.0-or-later
// The distance-to-fault view's cable without the view: the user's list when there is a file to read, the
// built-in one in its place otherwise, the entry to start with, and the list's loss of the cable chosen.
#include "core/readfile.h"
#include "session/cablechoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_cablechoice {

namespace {

constexpr const char* kBuiltIn = "# built in\nBuilt-in | 0.66 | 50 | 10:4\n";

QStringList Names(const TCableChoice& Choice) {
    QStringList names;
    for (const orvi::TCable& cable : Choice.Cables())
        names << QString::fromStdString(cable.Name);
    return names;
}

} // namespace

class TestCableChoice : public QObject {
    Q_OBJECT

private slots:
    // What lies at the path decides the list; "<path>" stands for the path as the user's system writes it.
    void listOfWhatLiesThere_data() {
        QTest::addColumn<QString>("kind"); // "none" (no path), "nothing", "file" or "folder"
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("toldStart"); // the issues' start and end; both empty: none told
        QTest::addColumn<QString>("toldEnd");
        const QString builtInUsed = QStringLiteral(" The built-in cable list is used.");
        QTest::newRow("no path") << "none" << QByteArray() << QStringList{"Built-in"} << 0 << ""
                                 << "";
        QTest::newRow("no file there") << "nothing" << QByteArray() << QStringList{"Built-in"} << 0 << ""
                                       << "";
        QTest::newRow("the user's list")
            << "file" << QByteArray("Mine | 0.8 | 50 | 10:3\nOther | 0.66 | 75 | 10:2\n")
            << QStringList{"Mine", "Other"} << 1 << ""
            << "";
        QTest::newRow("a bad line") << "file"
                                    << QByteArray("Mine | 0.8 | 50 | 10:3\nBroken | 1.5 | 50 | 10:3\n")
                                    << QStringList{"Mine"} << 1
                                    << "These lines of the cable list \"<path>\" were left out:\nLine 2: "
                                    << "";
        QTest::newRow("a folder") << "folder" << QByteArray() << QStringList{"Built-in"} << 0 << ""
                                  << builtInUsed;
        QTest::newRow("too large") << "file"
                                   << QByteArray(static_cast<int>(orvi::kMaxCableFileBytes) + 1, '#')
                                   << QStringList{"Built-in"} << 0 << "" << builtInUsed;
    }
    void listOfWhatLiesThere() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(int, first);
        QFETCH(QString, toldStart);
        QFETCH(QString, toldEnd);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = kind == "none" ? QString() : dir.filePath("cables.txt");
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("cables.txt"));
        if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(text), text.size());
        }
        const TCableChoice choice(path, kBuiltIn);
        QCOMPARE(Names(choice), names);
        QCOMPARE(choice.FirstEntry(), first);
        const QString told = choice.Issues();
        QCOMPARE(told.isEmpty(), toldStart.isEmpty() && toldEnd.isEmpty());
        const QString native = QDir::toNativeSeparators(path);
        if (!told.isEmpty()) {
            QVERIFY2(told.startsWith(QString(toldStart).replace("<path>", native)), qPrintable(told));
            QVERIFY2(told.endsWith(toldEnd), qPrintable(told));
        }
        // Nothing is chosen until the view chooses.
        QCOMPARE(choice.Chosen(), -1);
        QVERIFY(!choice.Cable());
    }

    // The list's loss of a length of the cable chosen; none for the typed velocity factor, for no
    // entry, and where the list tells nothing.
    void listedLoss_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("db"); // NaN: none
        const double none = std::nan("");
        QTest::newRow("at its figure") << 0 << 50.0 << 10.0 << 2.0;
        QTest::newRow("four times the frequency") << 0 << 50.0 << 40.0 << 4.0;
        QTest::newRow("twice the length") << 0 << 100.0 << 10.0 << 4.0;
        QTest::newRow("at 0 MHz") << 0 << 50.0 << 0.0 << none;
        QTest::newRow("velocity factor as typed") << 1 << 50.0 << 10.0 << none;
        QTest::newRow("no entry") << -1 << 50.0 << 10.0 << none;
    }
    void listedLoss() {
        QFETCH(int, entry);
        QFETCH(double, metres);
        QFETCH(double, mhz);
        QFETCH(double, db);
        TCableChoice choice(QString(), kBuiltIn);
        choice.Choose(entry);
        QCOMPARE(choice.Chosen(), entry);
        QCOMPARE(choice.Cable() != nullptr, entry == 0);
        QCOMPARE(choice.Cable(), choice.CableOf(entry));
        const std::optional<double> listed = choice.ListedLossDb(metres, mhz);
        QCOMPARE(listed.has_value(), !std::isnan(db));
        if (listed) QVERIFY2(std::fabs(*listed - db) < 1e-12, qPrintable(QString::number(*listed)));
    }
};

QTEST_GUILESS_MAIN(TestCableChoice)
} // namespace test_cablechoice
#include "test_cablechoice.moc"
