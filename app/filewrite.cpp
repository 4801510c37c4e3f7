#include "filewrite.h"

#include <QSaveFile>

QString WriteWholeFile(const QString& Path, const QByteArray& Bytes) {
    QSaveFile file(Path);
    if (file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size() && file.commit()) return {};
    // The half-written temporary file goes with the QSaveFile; the file at Path is left as it was.
    return QStringLiteral("Cannot write '%1': %2").arg(Path, file.errorString());
}
