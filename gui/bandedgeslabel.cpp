// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandedgeslabel.h"

#include "plaintext.h"

#include <QStringList>

TBandEdgesLabel::TBandEdgesLabel(QWidget* Parent) : QLabel(Parent) {
    setObjectName("lblBandEdges");
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setWordWrap(true);
    PlainLabel(this);
}

void TBandEdgesLabel::Show(const std::vector<std::string>& Lines) {
    QStringList texts;
    // A line too long for the narrow arrangement breaks after the band, never inside a quantity.
    for (const std::string& line : Lines)
        texts << QString::fromStdString(line)
                     .replace(QStringLiteral(" MHz"), QStringLiteral("\u00A0MHz"))
                     .replace(QStringLiteral(" kHz"), QStringLiteral("\u00A0kHz"));
    setText(texts.join(QLatin1Char('\n')));
}

void TBandEdgesLabel::Place(const orvi::TWindowLayout& Layout, QPoint Offset) {
    const orvi::TRect place = orvi::BandEdgesPlace(Layout);
    setGeometry(QRect(place.Left, place.Top, place.Width, place.Height).translated(Offset));
    setVisible(place.Height > 0);
}
