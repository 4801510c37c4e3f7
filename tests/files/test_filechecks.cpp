// SPDX-License-Identifier: GPL-3.0-or-later
// Only regular files are read or written: hostile files and devices made in a temporary folder (FIFOs
// without a writer, directories, symbolic links to devices, files past the cap) are refused at once
// with a message that names the path, and nothing at the path changes.
#include "core/readfile.h"
#include "session/filewrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace test_filechecks {

namespace {

// What lies at a path without following a link: 'l' link, 'p' FIFO, 'c' device, 'd' directory, 'f'
// file, '-' nothing.
char TypeAt(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0) return '-';
    if (S_ISLNK(st.st_mode)) return 'l';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISCHR(st.st_mode)) return 'c';
    if (S_ISDIR(st.st_mode)) return 'd';
    return S_ISREG(st.st_mode) ? 'f' : '?';
}

QByteArray Contents(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

constexpr size_t kCap = 1000;

} // namespace

class TestFileChecks : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString Path(const QString& Name) const { return dir.filePath(Name); }

    // Makes what Kind names at Name: "fifo", "dir", "file:N" (N bytes), "device" (the null device's
    // numbers, a node of its own), "link:TARGET" (TARGET a name in the folder or an absolute path).
    // False with a reason when the system won't.
    bool Make(const QString& Name, const QString& Kind, QString& Why) {
        const QByteArray path = QFile::encodeName(Path(Name));
        int rc = 0;
        if (Kind == "fifo")
            rc = ::mkfifo(path.constData(), 0600);
        else if (Kind == "dir")
            rc = QDir().mkdir(Path(Name)) ? 0 : -1;
        else if (Kind == "device")
            rc = ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3));
        else if (Kind.startsWith("file:")) {
            QFile f(Path(Name));
            rc = f.open(QIODevice::WriteOnly) && f.write(QByteArray(Kind.mid(5).toInt(), 'x')) >= 0 ? 0 : -1;
        } else if (Kind.startsWith("link:")) {
            const QString target = Kind.mid(5);
            rc = ::symlink(QFile::encodeName(target.startsWith('/') ? target : Path(target)).constData(),
                           path.constData());
        }
        if (rc != 0) Why = QString::fromLocal8Bit(std::strerror(errno));
        return rc == 0;
    }

private slots:
    void init() {
        const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList(all)) {
            if (f.isDir() && !f.isSymLink())
                QDir(f.filePath()).removeRecursively();
            else
                QFile::remove(f.filePath());
        }
    }

    // Reading: what is at the path (made in order, the last one is read) and the expected result.
    void read_data() {
        QTest::addColumn<QStringList>("made"); // "name=kind"
        QTest::addColumn<QString>("read");     // the name read, or an absolute path
        QTest::addColumn<QString>("refusal");  // a part of the message; empty: read whole
        QTest::newRow("the zero device") << QStringList{} << "/dev/zero"
                                         << "it is a character device, not a regular file";
        QTest::newRow("a FIFO without a writer") << QStringList{"f=fifo"} << "f"
                                                 << "it is a FIFO, not a regular file";
        QTest::newRow("a directory") << QStringList{"d=dir"} << "d"
                                     << "it is a directory, not a regular file";
        QTest::newRow("a link to the zero device") << QStringList{"z=link:/dev/zero"} << "z"
                                                   << "it is a character device, not a regular file";
        QTest::newRow("a link to a FIFO") << QStringList{"f=fifo", "l=link:f"} << "l"
                                          << "it is a FIFO, not a regular file";
        QTest::newRow("one byte over the cap") << QStringList{"big=file:1001"} << "big"
                                               << "it is larger than the 1000 bytes allowed for it";
        QTest::newRow("missing") << QStringList{} << "none"
                                 << "No such file or directory";
        QTest::newRow("a dangling link") << QStringList{"l=link:gone"} << "l"
                                         << "No such file or directory";
        QTest::newRow("exactly the cap") << QStringList{"f=file:1000"} << "f"
                                         << "";
        QTest::newRow("empty") << QStringList{"f=file:0"} << "f"
                               << "";
        QTest::newRow("a link to a file") << QStringList{"f=file:10", "l=link:f"} << "l"
                                          << "";
        // Its size says 0; what it holds is read all the same.
        QTest::newRow("a file of the kernel's") << QStringList{} << "/proc/sys/kernel/ostype"
                                                << "";
    }
    void read() {
        QFETCH(QStringList, made);
        QFETCH(QString, read);
        QFETCH(QString, refusal);
        for (const QString& m : made) {
            QString why;
            QVERIFY2(Make(m.section('=', 0, 0), m.section('=', 1), why), qPrintable(why));
        }
        const QString path = read.startsWith('/') ? read : Path(read);
        const orvi::TFileRead got = orvi::ReadRegularFile(path.toStdString(), kCap);
        const QString message = QString::fromStdString(got.Message);
        if (refusal.isEmpty()) {
            QVERIFY2(got.Ok(), qPrintable(message));
            if (read.startsWith('/'))
                QVERIFY(QByteArray::fromStdString(got.Bytes).startsWith("Linux"));
            else
                QCOMPARE(QByteArray::fromStdString(got.Bytes), Contents(path));
        } else {
            QVERIFY(!got.Ok());
            QVERIFY(got.Bytes.empty());
            QCOMPARE(message, "Cannot read '" + path + "': " + refusal + ".");
        }
    }

    // The file checks the settings use: nothing there yet is fine, as is a regular file within the cap.
    void problem_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("a file") << "file:1000"
                                << "";
        QTest::newRow("a file over the cap") << "file:1001"
                                             << "it is larger than the 1000 bytes allowed for it";
        QTest::newRow("a FIFO") << "fifo"
                                << "it is a FIFO, not a regular file";
        QTest::newRow("a directory") << "dir"
                                     << "it is a directory, not a regular file";
        QTest::newRow("a link to the zero device") << "link:/dev/zero"
                                                   << "it is a character device, not a regular file";
    }
    void problem() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QString why;
        if (!kind.isEmpty()) QVERIFY2(Make("x", kind, why), qPrintable(why));
        QCOMPARE(QString::fromStdString(orvi::FileProblem(Path("x").toStdString(), kCap)), problem);
    }

    // Writing over what is not a regular file is refused, and it stays what it was.
    void writeRefused_data() {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("kind");  // in the message
        QTest::addColumn<QString>("check"); // the name whose type must stay
        QTest::addColumn<QString>("type");
        QTest::newRow("a device at the end of a link")
            << QStringList{"d=device", "x.s1p=link:d"} << "a character device"
            << "d"
            << "c";
        QTest::newRow("a FIFO at the end of a link") << QStringList{"f=fifo", "x.s1p=link:f"} << "a FIFO"
                                                     << "f"
                                                     << "p";
        QTest::newRow("a FIFO") << QStringList{"x.s1p=fifo"} << "a FIFO"
                                << "x.s1p"
                                << "p";
        QTest::newRow("a directory") << QStringList{"x.s1p=dir"} << "a directory"
                                     << "x.s1p"
                                     << "d";
        QTest::newRow("a directory at the end of a link")
            << QStringList{"d=dir", "x.s1p=link:d"} << "a directory"
            << "d"
            << "d";
    }
    void writeRefused() {
        QFETCH(QStringList, made);
        QFETCH(QString, kind);
        QFETCH(QString, check);
        QFETCH(QString, type);
        for (const QString& m : made) {
            QString why;
            if (!Make(m.section('=', 0, 0), m.section('=', 1), why))
                QSKIP(qPrintable("the system makes no such node here: " + why));
        }
        const QString message = WriteWholeFile(Path("x.s1p"), "# Hz S MA R 50\n");
        QCOMPARE(message, "Cannot write '" + Path("x.s1p") + "': it is " + kind + ", not a regular file.");
        QCOMPARE(TypeAt(Path(check)), type.at(0).toLatin1());
        if (check != "x.s1p") QCOMPARE(TypeAt(Path("x.s1p")), 'l');
    }

    // A link to a regular file stays a link; its target gets the new bytes.
    void writeThroughLink() {
        QString why;
        QVERIFY2(Make("target.s1p", "file:5", why), qPrintable(why));
        QVERIFY2(Make("x.s1p", "link:target.s1p", why), qPrintable(why));
        QCOMPARE(WriteWholeFile(Path("x.s1p"), "new"), QString());
        QCOMPARE(TypeAt(Path("x.s1p")), 'l');
        QCOMPARE(Contents(Path("target.s1p")), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 2);
    }

    // A link flipped between a regular file and a FIFO while it is written: each write either replaces
    // the file or is refused, and the FIFO is never replaced by a file.
    void linkFlippedWhileWritten() {
        constexpr int kWrites = 200;
        constexpr int kMaxSeconds = 20; // a bound on a slow disk, not a measure
        QString why;
        QVERIFY2(Make("file.s1p", "file:5", why), qPrintable(why));
        QVERIFY2(Make("fifo", "fifo", why), qPrintable(why));
        QVERIFY2(Make("x.s1p", "link:file.s1p", why), qPrintable(why));
        const QByteArray link = QFile::encodeName(Path("x.s1p"));
        const QByteArray next = QFile::encodeName(Path("x.next"));
        std::atomic<bool> stop{false};
        std::atomic<int> flips{0};
        std::thread flipper([&] {
            for (bool toFifo = true; !stop; toFifo = !toFifo, ++flips) {
                if (::symlink(toFifo ? "fifo" : "file.s1p", next.constData()) != 0 ||
                    ::rename(next.constData(), link.constData()) != 0)
                    return;
            }
        });
        const QString refused = "Cannot write '" + Path("x.s1p") + "': it is a FIFO, not a regular file.";
        QDeadlineTimer deadline(kMaxSeconds * 1000);
        int done = 0;
        QStringList unexpected;
        for (; done < kWrites && !deadline.hasExpired() && TypeAt(Path("fifo")) == 'p'; ++done) {
            const QString message = WriteWholeFile(Path("x.s1p"), "written");
            if (!message.isEmpty() && message != refused) unexpected << message;
        }
        stop = true;
        flipper.join();
        QVERIFY(flips > 0);
        QCOMPARE(TypeAt(Path("fifo")), 'p');
        QCOMPARE(unexpected, QStringList());
        QCOMPARE(TypeAt(Path("x.s1p")), 'l');
        QVERIFY(done > 0);
    }

    void sizeText_data() {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("MiB") << qulonglong(orvi::kMaxSweepFileBytes) << "4 MiB";
        QTest::newRow("KiB") << qulonglong(orvi::kMaxBandFileBytes) << "64 KiB";
        QTest::newRow("bytes") << qulonglong(1001) << "1001 bytes";
        QTest::newRow("one") << qulonglong(1) << "1 byte";
    }
    void sizeText() {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::ByteSizeText(bytes)), text);
    }
};

QTEST_GUILESS_MAIN(TestFileChecks)
} // namespace test_filechecks
#include "test_filechecks.moc"
