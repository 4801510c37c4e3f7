// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store alone, on files in a temporary folder: what it reports after Load and after a
// Save, and files it must not open (FIFOs without a writer, directories, devices, huge files).
#include "core/preferences.h"
#include "core/readfile.h"
#include "session/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_settingsstore {

class TestSettingsStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString Conf() const { return dir.filePath("orvivna.conf"); }

    void Write(const QByteArray& Bytes) {
        QFile f(Conf());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(Bytes), qint64(Bytes.size()));
    }

    QByteArray Contents() const {
        QFile f(Conf());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() {
        const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList(all)) {
            if (f.isDir() && !f.isSymLink())
                QVERIFY(QDir(f.filePath()).removeRecursively());
            else
                QVERIFY(QFile::remove(f.filePath()));
        }
    }

    // Values that fail their check are set back to their defaults and each is said with its key, the
    // stored text shortened and why; the good ones are taken.
    void ignoredValuesReported() {
        const QByteArray longPath = "/dev/" + QByteArray(5000, 'p');
        Write("[sweep]\nsteps=9999\nddsClock=4e8x\nstart=3.5\n[port]\npath=" + longPath + "\n");
        TSettingsStore store(Conf());
        QCOMPARE(store.FileProblem(), QString());
        const orvi::TPreferences prefs = store.Load();
        QCOMPARE(prefs.StartKHz, 3500);
        QCOMPARE(prefs.Steps, orvi::kDefaultSteps);
        QCOMPARE(prefs.DDSClockHz, orvi::kDefaultDDSClockHz);
        QCOMPARE(prefs.PortPath, std::string());
        QCOMPARE(store.IgnoredText(), "These remembered values in '" + Conf() +
                                          "' were set back to their defaults:\n" + "port/path \"/dev/" +
                                          QString(35, 'p') + QString::fromUtf8("\u2026") +
                                          "\": The text is too long.\n"
                                          "sweep/steps \"9999\": Steps must be between 2 and 4000.\n"
                                          "sweep/ddsClock \"4e8x\": The value is not a number.");
        QCOMPARE(int(store.Ignored().size()), 3);
    }

    void nothingToReport() {
        Write("[sweep]\nsteps=64\n");
        TSettingsStore store(Conf());
        QCOMPARE(store.Load().Steps, 64);
        QCOMPARE(store.IgnoredText(), QString());
        QCOMPARE(store.FileProblem(), QString());
        orvi::TPreferences prefs;
        prefs.Steps = 128;
        QCOMPARE(store.Save(prefs, {orvi::TPrefField::Steps}), QString());
        QCOMPARE(TSettingsStore(Conf()).Load().Steps, 128);
    }

    // A settings file that is no regular file, or a huge one, is not opened: Load gives the defaults at
    // once, Save keeps nothing and says so, and the file stays what it was.
    void fileNotUsed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO without a writer") << "fifo"
                                                 << "it is a FIFO, not a regular file";
        QTest::newRow("a directory") << "dir"
                                     << "it is a directory, not a regular file";
        QTest::newRow("a link to the zero device") << "zero"
                                                   << "it is a character device, not a regular file";
        QTest::newRow("past the cap") << "huge"
                                      << "it is larger than the 1 MiB allowed for it";
        QTest::newRow("binary junk") << "junk"
                                     << "it is not a settings file (lines of name=value under [section] "
                                        "headings)";
    }
    void fileNotUsed() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QByteArray path = QFile::encodeName(Conf());
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (kind == "dir") QVERIFY(QDir().mkdir(Conf()));
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        if (kind == "huge") Write("[sweep]\nsteps=64\n" + QByteArray(int(orvi::kMaxSettingsFileBytes), '#'));
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
        if (kind == "junk") Write(junk);
        TSettingsStore store(Conf());
        const QString problem = "The settings file '" + Conf() + "' is not used: " + why +
                                ". The start values are used, and changes are not remembered.";
        QCOMPARE(store.FileProblem(), problem);
        QCOMPARE(store.Load(), orvi::TPreferences());
        QCOMPARE(store.IgnoredText(), QString());
        orvi::TPreferences prefs;
        prefs.Steps = 64;
        QCOMPARE(store.Save(prefs, {orvi::TPrefField::Steps}), problem);
        struct stat st {};
        QCOMPARE(::lstat(path.constData(), &st), 0);
        const bool same = kind == "fifo"   ? S_ISFIFO(st.st_mode)
                          : kind == "dir"  ? S_ISDIR(st.st_mode)
                          : kind == "zero" ? S_ISLNK(st.st_mode)
                          : kind == "junk" ? Contents() == junk
                                           : QFileInfo(Conf()).size() > qint64(orvi::kMaxSettingsFileBytes);
        QVERIFY(same);
    }

    // A write that fails is said with the path and the system's reason. Tests run as root, whom no
    // permission stops: the file's folder, missing when the store was made, becomes a regular file.
    void saveFailureReported() {
        const QString file = dir.filePath("Orvi/orvivna.conf");
        TSettingsStore store(file);
        QCOMPARE(store.FileProblem(), QString());
        QCOMPARE(store.Load(), orvi::TPreferences());
        QFile folder(dir.filePath("Orvi"));
        QVERIFY(folder.open(QIODevice::WriteOnly));
        folder.close();
        orvi::TPreferences prefs;
        prefs.Steps = 64;
        QCOMPARE(store.Save(prefs, {orvi::TPrefField::Steps}),
                 "Cannot save the settings to '" + file +
                     "': Not a directory. The change is not remembered.");
        QCOMPARE(QFileInfo(dir.filePath("Orvi")).size(), 0);
    }

    // The file the store writes reads back the same, through QSettings and through the store.
    void textReadBack_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/home/me/sweeps";
        QTest::newRow("commas and signs") << "/a,b;c=d";
        QTest::newRow("quotes and backslashes") << "/a\"b\\c\\\"";
        QTest::newRow("an at sign first") << "@Variant(x)";
        QTest::newRow("spaces at the ends") << "  /a b  ";
        QTest::newRow("not ASCII") << QString::fromUtf8("/m\u00fcnchen/\u6e2c\u5b9a");
        QTest::newRow("a tab before a hex digit") << "/a\tb\x01"
                                                     "f";
    }
    void textReadBack() {
        QFETCH(QString, text);
        Write("[other]\nkept=1, 2\n");
        orvi::TPreferences prefs;
        prefs.ExportFolder = text.toStdString();
        QCOMPARE(TSettingsStore(Conf()).Save(prefs, {orvi::TPrefField::ExportFolder}), QString());
        const QSettings read(Conf(), QSettings::IniFormat);
        QCOMPARE(read.value("export/folder").toString(), text);
        QCOMPARE(read.value("other/kept").toStringList(), QStringList({"1", "2"}));
        // Control characters fail the check on the way in; the file keeps them all the same.
        if (!text.contains(u'\t')) QCOMPARE(TSettingsStore(Conf()).Load().ExportFolder, text.toStdString());
    }

    // A write stopped by the disk (here a file size limit, as a full disk would) is said with the
    // system's reason, and the file keeps what it had.
    void saveStoppedByTheDisk() {
        Write("[sweep]\nsteps=64\n");
        TSettingsStore store(Conf());
        QCOMPARE(store.Load().Steps, 64);
        orvi::TPreferences prefs;
        prefs.Steps = 128;
        prefs.ExportFolder = "/" + std::string(8192, 'f');
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString said = store.Save(prefs, {orvi::TPrefField::Steps, orvi::TPrefField::ExportFolder});
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        QCOMPARE(said, "Cannot save the settings to '" + Conf() +
                           "': File too large. The change is not remembered.");
        QCOMPARE(Contents(), QByteArray("[sweep]\nsteps=64\n"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
} // namespace test_settingsstore
#include "test_settingsstore.moc"
