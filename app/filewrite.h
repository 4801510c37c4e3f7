#pragma once

#include <QByteArray>
#include <QString>

// Writes Bytes to Path whole or not at all: a file already there is replaced only once the new one is
// complete. The result is empty, or the message that names the path and the system's reason.
QString WriteWholeFile(const QString& Path, const QByteArray& Bytes);
