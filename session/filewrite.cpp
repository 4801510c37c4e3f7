// SPDX-License-Identifier: GPL-3.0-or-later
#include "filewrite.h"

#include "core/readfile.h"

#ifdef Q_OS_WIN
#include <QSaveFile>

namespace {

// A short write is tried again with the rest: the call that writes nothing reports the system's
// reason (a full disk, a size limit), which the short one does not.
bool WriteAll(QSaveFile& File, const QByteArray& Bytes) {
    qint64 written = 0;
    while (written < Bytes.size()) {
        const qint64 n = File.write(Bytes.constData() + written, Bytes.size() - written);
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

} // namespace

QString WriteWholeFile(const QString& Path, const QByteArray& Bytes) {
    // The new file would be renamed over a device or a pipe as over any file; a directory would fail
    // later with a less telling reason.
    const std::string problem = orvi::FileProblem(Path.toStdString());
    if (!problem.empty())
        return QStringLiteral("Cannot write '%1': %2.").arg(Path, QString::fromStdString(problem));
    QSaveFile file(Path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteAll(file, Bytes) && file.commit())
        return {};
    // The half-written temporary file goes with the QSaveFile; the file at Path is left as it was.
    return QStringLiteral("Cannot write '%1': %2").arg(Path, file.errorString());
}

#else
#include <QFile>

QString WriteWholeFile(const QString& Path, const QByteArray& Bytes) {
    const std::string message =
        orvi::WriteRegularFile(QFile::encodeName(Path).toStdString(), Bytes.toStdString());
    return message.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(message));
}
#endif
