// SPDX-License-Identifier: GPL-3.0-or-later
// Band presets: the shipped list and the file's reading.
#include "core/bands.h"
#include "core/readfile.h"
#include "core/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace test_bands {

namespace {

orvi::TBandList ShippedList() {
    QFile file(QStringLiteral(ORVI_BANDS_FILE));
    if (!file.open(QIODevice::ReadOnly)) qFatal("can't read %s", ORVI_BANDS_FILE);
    const QByteArray text = file.readAll();
    return orvi::ReadBandList(std::string_view(text.constData(), size_t(text.size())));
}

QStringList Names(const std::vector<orvi::TBandPreset>& Bands) {
    QStringList names;
    for (const auto& b : Bands)
        names << QString::fromStdString(b.Name);
    return names;
}

} // namespace

class TestBands : public QObject {
    Q_OBJECT

private slots:
    void shippedListIsClean() {
        const auto list = ShippedList();
        for (const auto& issue : list.Issues)
            qWarning("%s", issue.Message.c_str());
        QVERIFY(list.Issues.empty());
        const QStringList hf{"2200 m", "630 m", "160 m", "80 m", "60 m", "40 m", "30 m",
                             "20 m",   "17 m",  "15 m",  "12 m", "10 m", "6 m"};
        QCOMPARE(Names(orvi::BandsOfRegion(list, 1)), (hf + QStringList{"4 m", "2 m"}));
        QCOMPARE(Names(orvi::BandsOfRegion(list, 2)), (hf + QStringList{"2 m"}));
        QCOMPARE(Names(orvi::BandsOfRegion(list, 3)), (hf + QStringList{"2 m"}));
        QVERIFY(orvi::BandsOfRegion(list, 4).empty());
        for (const auto& b : list.Bands) {
            QVERIFY(b.StartKHz < b.EndKHz);
            // Every edge is one a user could type.
            QCOMPARE(orvi::CheckStartKHz(std::to_string(b.StartKHz / 1000.0)).Value, b.StartKHz);
            QCOMPARE(orvi::CheckEndKHz(std::to_string(b.EndKHz / 1000.0)).Value, b.EndKHz);
        }
    }

    void shippedEdges_data() {
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("2200 m R1 in whole kHz") << 1 << "2200 m" << 136 << 137;
        QTest::newRow("2200 m R2") << 2 << "2200 m" << 136 << 137;
        QTest::newRow("630 m R1") << 1 << "630 m" << 472 << 479;
        QTest::newRow("630 m R3") << 3 << "630 m" << 472 << 479;
        QTest::newRow("160 m R1") << 1 << "160 m" << 1810 << 2000;
        QTest::newRow("160 m R2") << 2 << "160 m" << 1800 << 2000;
        QTest::newRow("80 m R1") << 1 << "80 m" << 3500 << 3800;
        QTest::newRow("80 m R2") << 2 << "80 m" << 3500 << 4000;
        QTest::newRow("80 m R3") << 3 << "80 m" << 3500 << 3900;
        QTest::newRow("60 m R1 in whole kHz") << 1 << "60 m" << 5352 << 5366;
        QTest::newRow("40 m R1") << 1 << "40 m" << 7000 << 7200;
        QTest::newRow("40 m R2") << 2 << "40 m" << 7000 << 7300;
        QTest::newRow("40 m R3") << 3 << "40 m" << 7000 << 7200;
        QTest::newRow("30 m R2") << 2 << "30 m" << 10100 << 10150;
        QTest::newRow("20 m R3") << 3 << "20 m" << 14000 << 14350;
        QTest::newRow("17 m R1") << 1 << "17 m" << 18068 << 18168;
        QTest::newRow("15 m R2") << 2 << "15 m" << 21000 << 21450;
        QTest::newRow("12 m R3") << 3 << "12 m" << 24890 << 24990;
        QTest::newRow("10 m R1") << 1 << "10 m" << 28000 << 29700;
        QTest::newRow("6 m R1") << 1 << "6 m" << 50000 << 52000;
        QTest::newRow("6 m R2") << 2 << "6 m" << 50000 << 54000;
        QTest::newRow("4 m R1") << 1 << "4 m" << 70000 << 70500;
        QTest::newRow("2 m R1") << 1 << "2 m" << 144000 << 146000;
        QTest::newRow("2 m R3") << 3 << "2 m" << 144000 << 148000;
    }
    void shippedEdges() {
        QFETCH(int, region);
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, end);
        const auto bands = orvi::BandsOfRegion(ShippedList(), region);
        const auto it = std::find_if(bands.begin(), bands.end(), [&](const orvi::TBandPreset& b) {
            return b.Name == name.toStdString();
        });
        QVERIFY(it != bands.end());
        QCOMPARE(it->StartKHz, start);
        QCOMPARE(it->EndKHz, end);
    }

    // Each bad line is reported with its number; the good lines around it still count.
    void badLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("needle");
        QTest::newRow("no name") << "1 1.8 2.0"
                                 << "needs its regions";
        QTest::newRow("region 4") << "4 1.8 2.0 160 m"
                                  << "regions must be";
        QTest::newRow("region twice") << "1,1 1.8 2.0 160 m"
                                      << "regions must be";
        QTest::newRow("region list ending in a comma") << "1, 1.8 2.0 160 m"
                                                       << "regions must be";
        QTest::newRow("start no number") << "1 abc 2.0 160 m"
                                         << "numbers in MHz";
        QTest::newRow("end with a comma") << "1 1.8 2,0 160 m"
                                          << "numbers in MHz";
        QTest::newRow("start above the range") << "1 430 440 70 cm"
                                               << "start 430: Frequency can not be higher than 180 MHz.";
        QTest::newRow("start below 0") << "1 -1 2 x"
                                       << "start -1: Frequency can not be lower than 0 MHz.";
        QTest::newRow("end above the range") << "1 170 210 x"
                                             << "end 210: Frequency can not be higher than 200 MHz.";
        QTest::newRow("end below 0.1 MHz") << "1 0 0.05 x"
                                           << "end 0.05: Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("start above end") << "1 2.0 1.8 160 m"
                                         << "below the end";
        QTest::newRow("start equals end in kHz") << "1 1.8001 1.8004 x"
                                                 << "below the end";
        QTest::newRow("twice in a region") << "2 14.0 14.35 40 m"
                                           << "listed twice for region 2";
    }
    void badLines() {
        QFETCH(QString, line);
        QFETCH(QString, needle);
        const QString text = "# bands\n2 7.0 7.3 40 m\n\n" + line + "\r\n3 7.0 7.2 40 m # after\n";
        const auto list = orvi::ReadBandList(text.toStdString());
        QCOMPARE(int(list.Issues.size()), 1);
        QCOMPARE(list.Issues[0].Line, 4);
        const QString message = QString::fromStdString(list.Issues[0].Message);
        QVERIFY2(message.startsWith("Line 4: ") && message.contains(needle), qPrintable(message));
        QCOMPARE(list.Bands,
                 (std::vector<orvi::TBandPreset>{{2, "40 m", 7000, 7300}, {3, "40 m", 7000, 7200}}));
    }

    void goodLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("tabs and a comment")
            << "\t1\t1.810\t2.000\t160 m\t# top band" << 1 << "160 m" << 1810 << 2000;
        QTest::newRow("halves to even as typed") << "1 1.8105 1.9995 x" << 1 << "x" << 1810 << 2000;
        QTest::newRow("start at 0 MHz") << "3 0 0.1 lowest" << 3 << "lowest" << 0 << 100;
        QTest::newRow("the whole range") << "2 0 200 Full range" << 2 << "Full range" << 0 << 200000;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF"
                                            "2 50 54 6 m"
                                         << 2 << "6 m" << 50000 << 54000;
    }
    void goodLines() {
        QFETCH(QString, text);
        QFETCH(int, region);
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, end);
        const auto list = orvi::ReadBandList(text.toStdString());
        QVERIFY(list.Issues.empty());
        QCOMPARE(list.Bands, (std::vector<orvi::TBandPreset>{{region, name.toStdString(), start, end}}));
    }

    void severalRegionsOnOneLine() {
        const auto list = orvi::ReadBandList("3,1 14.0 14.35 20 m\n1,2,3 28 29.7 10 m\n");
        QVERIFY(list.Issues.empty());
        QCOMPARE(Names(orvi::BandsOfRegion(list, 1)), (QStringList{"20 m", "10 m"}));
        QCOMPARE(Names(orvi::BandsOfRegion(list, 2)), (QStringList{"10 m"}));
        QCOMPARE(Names(orvi::BandsOfRegion(list, 3)), (QStringList{"20 m", "10 m"}));
    }

    // The warning lists the first few issues and counts the rest, however many lines were bad.
    void issuesText_data() {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("last"); // the warning's last line
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "Line 2: a band needs its regions, start and end in MHz, and a name.";
        QTest::newRow("as many as are listed")
            << 5 << "Line 6: a band needs its regions, start and end in MHz, and a name.";
        QTest::newRow("one more") << 6 << "and 1 more line.";
        QTest::newRow("a hundred thousand") << 100000 << "and 99995 more lines.";
    }
    void issuesText() {
        QFETCH(int, bad);
        QFETCH(QString, last);
        std::string text = "1 14 14.35 20 m\n";
        for (int i = 0; i < bad; ++i)
            text += "junk\n";
        const auto list = orvi::ReadBandList(text);
        QCOMPARE(int(list.Issues.size()), bad);
        const QString warning =
            QString::fromStdString(orvi::BandIssuesText(list.Issues, "/home/me/bands.txt"));
        if (bad == 0) {
            QCOMPARE(warning, QString());
            return;
        }
        const QStringList lines = warning.split('\n');
        QCOMPARE(lines.first(), "These lines of the band list \"/home/me/bands.txt\" were left out:");
        QCOMPARE(lines.size(), 1 + std::min(bad, int(orvi::kShownBandIssues)) + (bad > 5 ? 1 : 0));
        QCOMPARE(lines[1], "Line 2: a band needs its regions, start and end in MHz, and a name.");
        QCOMPARE(lines.last(), last);
    }

    // Text from the line is quoted as a short excerpt, however long the field.
    void longFieldQuotedShort_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("start"); // the message after "Line 2: "
        const QString digits(300, '9');     // still within the double range
        QTest::newRow("start") << "1 " + digits + " 2 x"
                               << "start " + QString(40, '9') + QString::fromUtf8("\u2026") +
                                      ": Frequency can not be higher than 180 MHz.";
        QTest::newRow("end") << "1 1 " + digits + " x"
                             << "end " + QString(40, '9') + QString::fromUtf8("\u2026") +
                                    ": Frequency can not be higher than 200 MHz.";
        QTest::newRow("name listed twice")
            << "1 1 2 " + digits
            << "\"" + QString(40, '9') + QString::fromUtf8("\u2026") + "\" is listed twice for region 1.";
    }
    void longFieldQuotedShort() {
        QFETCH(QString, line);
        QFETCH(QString, start);
        const QString text = line.contains(" x") ? "\n" + line : line + "\n" + line;
        const auto list = orvi::ReadBandList(text.toStdString());
        QCOMPARE(int(list.Issues.size()), 1);
        QCOMPARE(QString::fromStdString(list.Issues[0].Message), "Line 2: " + start);
    }

    // The list is read through the one file reader with its own cap: a list as large as that reads
    // whole, every line a band of its own; a byte more is refused before any line is read.
    void fileCap() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bands.txt");
        std::string text;
        int count = 0;
        while (true) {
            const std::string line = "1 14 14.35 band " + std::to_string(count) + "\n";
            if (text.size() + line.size() > orvi::kMaxBandFileBytes) break;
            text += line;
            ++count;
        }
        text.append(orvi::kMaxBandFileBytes - text.size(), '\n');
        for (const bool over : {false, true}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(text.data(), qint64(text.size())) == qint64(text.size()));
            if (over) QVERIFY(f.write("\n", 1) == 1);
            f.close();
            const orvi::TFileRead read = orvi::ReadRegularFile(path.toStdString(), orvi::kMaxBandFileBytes);
            if (over) {
                QCOMPARE(QString::fromStdString(read.Message),
                         "Cannot read '" + path + "': it is larger than the 64 KiB allowed for it.");
                continue;
            }
            QVERIFY2(read.Ok(), read.Message.c_str());
            const auto list = orvi::ReadBandList(read.Bytes);
            QVERIFY(list.Issues.empty());
            QCOMPARE(int(list.Bands.size()), count);
            QCOMPARE(list.Bands.back().Name, "band " + std::to_string(count - 1));
        }
    }

    void emptyText() {
        const auto list = orvi::ReadBandList("");
        QVERIFY(list.Bands.empty());
        QVERIFY(list.Issues.empty());
    }
};

QTEST_GUILESS_MAIN(TestBands)
} // namespace test_bands
#include "test_bands.moc"
