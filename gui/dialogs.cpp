// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

const QString TDialogs::kSavedSweepFilter =
    QStringLiteral("Saved sweeps (*.s1p *.S1P *.csv *.CSV);;All files (*)");

std::function<void(const QString&)> TDialogs::ErrorBoxHook;
std::function<void(const QString&)> TDialogs::WarningBoxHook;
std::function<QString(const QString&)> TDialogs::OpenFileNameHook;
std::function<QString(const QString&, const QString&, const QString&)> TDialogs::SaveFileNameHook;
std::function<void(const QString&)> TDialogs::AboutBoxHook;
std::function<void(const QString&)> TDialogs::MouseAndKeysBoxHook;
std::function<bool(const QString&)> TDialogs::StandardPromptHook;
std::function<std::optional<orvi::TProbe>(const QString&)> TDialogs::ProbePromptHook;
std::function<std::optional<QString>(const QString&, const QString&)> TDialogs::ListenPromptHook;

namespace {

// A modal box of one OK button, its text never taken for markup.
void Box(QWidget& Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text) {
    QMessageBox box(Icon, Title, Text, QMessageBox::Ok, &Parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void TDialogs::Error(const QString& Message) const {
    if (ErrorBoxHook) return ErrorBoxHook(Message);
    Box(FParent, QMessageBox::Critical, QStringLiteral("Error"), Message);
}

void TDialogs::Warning(const QString& Message) const {
    if (WarningBoxHook) return WarningBoxHook(Message);
    Box(FParent, QMessageBox::Warning, QStringLiteral("Warning"), Message);
}

void TDialogs::Info(const QString& Message) const {
    if (WarningBoxHook) return WarningBoxHook(Message);
    Box(FParent, QMessageBox::Information, QStringLiteral("Orvi VNA"), Message);
}

void TDialogs::About(const QString& Text) const {
    if (AboutBoxHook) return AboutBoxHook(Text);
    Box(FParent, QMessageBox::Information, QStringLiteral("About Orvi VNA"), Text);
}

void TDialogs::MouseAndKeys(const QString& Text) const {
    if (MouseAndKeysBoxHook) return MouseAndKeysBoxHook(Text);
    Box(FParent, QMessageBox::Information, QStringLiteral("Mouse and keys"), Text);
}

QString TDialogs::AskOpenFileName(const QString& Caption, const QString& Filter) const {
    return OpenFileNameHook ? OpenFileNameHook(Caption)
                            : QFileDialog::getOpenFileName(&FParent, Caption, {}, Filter);
}

QString TDialogs::AskSaveFileName(const QString& Caption, const QString& Proposed,
                                  const QString& Filter) const {
    if (SaveFileNameHook) return SaveFileNameHook(Caption, Proposed, Filter);
    QFileDialog dialog(&FParent, Caption, Proposed, Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending takes the one of the chosen file type.
    const auto suffixOf = [](const QString& NameFilter) {
        return NameFilter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0);
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& NameFilter) { dialog.setDefaultSuffix(suffixOf(NameFilter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool TDialogs::AskStandardConnected(const QString& Title, const QString& Prompt) const {
    if (StandardPromptHook) return StandardPromptHook(Prompt);
    QMessageBox box(QMessageBox::Question, Title, Prompt, QMessageBox::Cancel, &FParent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* go = box.addButton(QStringLiteral("Measure"), QMessageBox::AcceptRole);
    box.setDefaultButton(go);
    box.exec();
    return box.clickedButton() == go;
}

std::optional<orvi::TProbe> TDialogs::AskProbe(const QString& Instructions) const {
    if (ProbePromptHook) return ProbePromptHook(Instructions);
    bool ok = false;
    const QStringList kinds{QStringLiteral("Capacitor (pF)"), QStringLiteral("Inductor (µH)")};
    const QString kind =
        QInputDialog::getItem(&FParent, QStringLiteral("Tell the sign"), Instructions, kinds, 0, false, &ok);
    if (!ok) return std::nullopt;
    const bool capacitor = kind == kinds[0];
    const double value = QInputDialog::getDouble(&FParent, QStringLiteral("Tell the sign"),
                                                 capacitor ? QStringLiteral("Capacitance in pF:")
                                                           : QStringLiteral("Inductance in µH:"),
                                                 capacitor ? 220.0 : 1.0, 0.001, 1e6, 3, &ok);
    if (!ok) return std::nullopt;
    return orvi::TProbe{capacitor ? orvi::TProbe::TKind::Capacitor : orvi::TProbe::TKind::Inductor,
                        value * (capacitor ? 1e-12 : 1e-6)};
}

std::optional<QString> TDialogs::AskListen(const QString& Prompt, const QString& Current) const {
    if (ListenPromptHook) return ListenPromptHook(Prompt, Current);
    bool ok = false;
    const QString text = QInputDialog::getText(&FParent, QStringLiteral("Remote control"), Prompt,
                                               QLineEdit::Normal, Current, &ok);
    if (!ok) return std::nullopt;
    return text.trimmed();
}
