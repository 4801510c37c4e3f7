// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;
class QWidget;

// Text from outside (paths, port, file, cable and band names, file contents) shown as it is: Qt takes
// a label's or a tooltip's text that looks like markup for rich text, and would fetch an <img>'s
// source or swallow the rest of a line after an <h1>. Every label and tooltip of the program goes
// through here; scripts/plaintext-check.sh holds the sources to that.

// The label never takes its text for markup; returned for chaining.
QLabel* PlainLabel(QLabel* Label);
// A new label of that text that never takes it for markup.
QLabel* NewPlainLabel(const QString& Text, QWidget* Parent);
QLabel* NewPlainLabel(QWidget* Parent);
// A tooltip that shows Text as it is, its line breaks kept and no line wrapped, as Qt shows a plain
// one: Text itself when Qt would not take it for markup, else Text escaped.
QString PlainToolTip(const QString& Text);
// A window title that shows Text as it is: Qt takes "[*]" in a title for the modified mark.
QString PlainWindowTitle(const QString& Text);
