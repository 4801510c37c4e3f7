// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include "plaintext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int Left, int Top, bool RightAligned) {
    auto* label = NewPlainLabel(Text, Parent);
    label->setAlignment((RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->adjustSize();
    label->move(Left, Top);
    return label;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name, QRect Geometry, const QString& Text) {
    auto* edit = new QLineEdit(Text, Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setGeometry(Geometry);
    return edit;
}

TCurveSelection TickedCurves(const std::array<QCheckBox*, cvCount>& Boxes) {
    TCurveSelection ticked{};
    for (size_t c = 0; c < ticked.size(); ++c)
        ticked[c] = Boxes[c]->isChecked();
    return ticked;
}

QGroupBox* MakeGroup(QWidget* Parent, const char* Name, const QString& Title, QRect Geometry) {
    auto* box = new QGroupBox(Title, Parent);
    box->setObjectName(QString::fromLatin1(Name));
    box->setGeometry(Geometry);
    return box;
}
