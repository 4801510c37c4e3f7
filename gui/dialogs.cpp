// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include "core/dtf.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "plaintext.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <limits>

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
std::function<std::optional<QString>(const QString&)> TDialogs::TextPromptHook;
std::function<TFeedLineAnswer(const std::vector<orvi::TCable>&, const std::optional<orvi::TFeedLine>&)>
    TDialogs::FeedLinePromptHook;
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

namespace {

QString Figure(double Value) {
    return QString::fromStdString(orvi::FormatShortest(Value));
}

double ReadFigure(const QLineEdit& Edit) {
    return orvi::ReadDecimal(Edit.text().trimmed().toStdString())
        .value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

TFeedLineAnswer TDialogs::AskFeedLine(const std::vector<orvi::TCable>& Cables,
                                      const std::optional<orvi::TFeedLine>& Current) const {
    if (FeedLinePromptHook) return FeedLinePromptHook(Cables, Current);
    QDialog dialog(&FParent);
    dialog.setWindowTitle(PlainWindowTitle(QStringLiteral("Feed line")));
    auto* form = new QFormLayout(&dialog);
    form->addRow(
        NewPlainLabel(QStringLiteral("The sweep is shown at the far end of the line: the antenna at its "
                                     "feed point."),
                      &dialog));
    auto* cable = new QComboBox(&dialog);
    // Entries: none, the list's cables, a line given by its figures.
    cable->addItem(QStringLiteral("None: the sweep at the port"));
    for (const orvi::TCable& c : Cables)
        cable->addItem(QString::fromStdString(c.Name));
    cable->addItem(QStringLiteral("A line given by its figures"));
    const int custom = cable->count() - 1;
    cable->setObjectName("cbFeedCable");
    auto* metres = new QLineEdit(&dialog);
    auto* vf = new QLineEdit(&dialog);
    auto* loss = new QLineEdit(&dialog);
    auto* vfTolerance = new QLineEdit(&dialog);
    auto* lossTolerance = new QLineEdit(&dialog);
    metres->setObjectName("eFeedMetres");
    vf->setObjectName("eFeedVF");
    loss->setObjectName("eFeedLoss");
    vfTolerance->setObjectName("eFeedVFTolerance");
    lossTolerance->setObjectName("eFeedLossTolerance");
    form->addRow(NewPlainLabel(QStringLiteral("Cable:"), &dialog), cable);
    form->addRow(NewPlainLabel(QStringLiteral("Length (m):"), &dialog), metres);
    form->addRow(NewPlainLabel(QStringLiteral("Velocity factor:"), &dialog), vf);
    form->addRow(NewPlainLabel(QStringLiteral("Loss (dB/100 m at 10 MHz):"), &dialog), loss);
    form->addRow(NewPlainLabel(QStringLiteral("Velocity factor tolerance (%):"), &dialog), vfTolerance);
    form->addRow(NewPlainLabel(QStringLiteral("Loss tolerance (%):"), &dialog), lossTolerance);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const orvi::TFeedLine start =
        Current.value_or(orvi::FigureFeedLine(0.0, orvi::kDefaultVelocityFactor, 0.0));
    metres->setText(Current ? Figure(start.Metres) : QString());
    vfTolerance->setText(Figure(start.VelocityTolerance * 100.0));
    lossTolerance->setText(Figure(start.LossTolerance * 100.0));
    // A cable's figures are the list's; a line's own are typed.
    const auto shown = [&](int Entry) {
        const bool listed = Entry > 0 && Entry < custom;
        const orvi::TCable& c = listed ? Cables[static_cast<size_t>(Entry - 1)] : start.Cable;
        vf->setText(Figure(c.VelocityFactor));
        loss->setText(Figure(orvi::CableLossDbPer100m(c, orvi::kFeedLossReferenceMHz)));
        vf->setReadOnly(listed);
        loss->setReadOnly(listed);
        for (QLineEdit* e : {metres, vf, loss, vfTolerance, lossTolerance})
            e->setEnabled(Entry > 0);
    };
    int entry = Current ? custom : 0;
    for (size_t i = 0; Current && i < Cables.size(); ++i)
        if (!Current->Cable.Name.empty() && Cables[i] == Current->Cable) entry = static_cast<int>(i) + 1;
    cable->setCurrentIndex(entry);
    shown(entry);
    QObject::connect(cable, &QComboBox::currentIndexChanged, &dialog, shown);
    if (dialog.exec() != QDialog::Accepted) return {};
    const int chosen = cable->currentIndex();
    if (chosen == 0) return {true, std::nullopt};
    orvi::TFeedLine line =
        chosen < custom ? orvi::CableFeedLine(Cables[static_cast<size_t>(chosen - 1)], ReadFigure(*metres))
                        : orvi::FigureFeedLine(ReadFigure(*metres), ReadFigure(*vf), ReadFigure(*loss));
    line.VelocityTolerance = ReadFigure(*vfTolerance) / 100.0;
    line.LossTolerance = ReadFigure(*lossTolerance) / 100.0;
    return {true, line};
}

std::optional<QString> TDialogs::TextBox(const QString& Title, const QString& Prompt,
                                         const QString& Proposed) const {
    bool ok = false;
    const QString text = QInputDialog::getText(&FParent, Title, Prompt, QLineEdit::Normal, Proposed, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> TDialogs::AskText(const QString& Title, const QString& Prompt,
                                         const QString& Proposed) const {
    if (TextPromptHook) return TextPromptHook(Prompt);
    return TextBox(Title, Prompt, Proposed);
}

std::optional<QString> TDialogs::AskListen(const QString& Prompt, const QString& Current) const {
    if (ListenPromptHook) return ListenPromptHook(Prompt, Current);
    const std::optional<QString> text = TextBox(QStringLiteral("Remote control"), Prompt, Current);
    if (!text) return std::nullopt;
    return text->trimmed();
}
