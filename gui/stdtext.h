// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

// The core's texts are std::string in UTF-8; the widgets take them through this.
inline QString Str(const std::string& S) {
    return QString::fromStdString(S);
}
