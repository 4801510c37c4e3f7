// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Writes Bytes to Path whole or not at all: a file already there is replaced only once the new one is
// complete. Only a regular file is written: a device, a FIFO, a socket or a directory at Path, or at
// the end of a symbolic link there, is refused and left as it is; a symbolic link to a regular file
// stays, and its target gets the new bytes. The link is read once: the file it named then is the one
// checked and the one replaced, whatever it is changed to meanwhile. The result is empty, or the
// message that names the path and the system's reason.
QString WriteWholeFile(const QString& Path, const QByteArray& Bytes);
