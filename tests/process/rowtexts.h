// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/readouts.h"

#include <QStringList>

// The ten texts of a value row as Qt strings, for comparing with labels and expected rows.
inline QStringList Texts(const orvi::TRowTexts& Row) {
    QStringList out;
    for (const std::string& s : Row)
        out << QString::fromStdString(s);
    return out;
}
