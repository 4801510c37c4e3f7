// SPDX-License-Identifier: GPL-3.0-or-later
#include "plaintext.h"

#include <QLabel>
#include <QTextDocument>

QLabel* PlainLabel(QLabel* Label) {
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

QLabel* NewPlainLabel(const QString& Text, QWidget* Parent) {
    QLabel* label = NewPlainLabel(Parent);
    label->setText(Text);
    return label;
}

QLabel* NewPlainLabel(QWidget* Parent) {
    return PlainLabel(new QLabel(Parent));
}

QString PlainToolTip(const QString& Text) {
    // Qt takes a tooltip for markup by this same test; one that passes it is shown as it is already.
    if (!Qt::mightBeRichText(Text)) return Text;
    return QStringLiteral("<p style='white-space:pre'>") + Text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString PlainWindowTitle(const QString& Text) {
    QString title = Text;
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}
