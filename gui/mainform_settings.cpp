// SPDX-License-Identifier: GPL-3.0-or-later
// The settings edits: key filters and the checks when the focus leaves an edit. The checks and the
// filters themselves live in core/settings; the handlers show the message or store the value.
#include "calculator.h"
#include "core/numtext.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/tuning.h"
#include "mainform.h"
#include "remembered.h"

#include <QLineEdit>

namespace {

std::string Text(const QLineEdit* Edit) {
    return Edit->text().toStdString();
}

// Where each setting of the request is remembered, in the order of TRequestField.
constexpr int32_t orvi::TPreferences::*kRememberedAs[] = {
    &orvi::TPreferences::StartKHz, &orvi::TPreferences::EndKHz, &orvi::TPreferences::Steps,
    &orvi::TPreferences::DDSClockHz};
constexpr TRequestField kFields[] = {TRequestField::Start, TRequestField::End, TRequestField::Steps,
                                     TRequestField::DDSClock};

} // namespace

void TMainForm::Refuse(QLineEdit* Edit, const std::string& Message, const std::string& Stored) {
    FDialogs.Error(QString::fromStdString(Message));
    Edit->setText(QString::fromStdString(Stored));
    Edit->setFocus();
}

bool TMainForm::AcceptSetting(TRequestField Field, const std::string& Text) {
    const std::string refusal = FSession->SetSettingText(Field, Text);
    if (refusal.empty()) return true;
    QLineEdit* const edits[] = {eFstart, eFend, eSteps, eDDSFreq};
    Refuse(edits[static_cast<size_t>(Field)], refusal,
           TSession::SettingText(Field, FSession->Setting(Field)));
    return false;
}

void TMainForm::RequestChanged() {
    // Whoever changed a setting (an edit, a band preset, Zoom), it is remembered, in one write, and an
    // edit that does not show it follows.
    QLineEdit* const edits[] = {eFstart, eFend, eSteps, eDDSFreq};
    bool changed = false;
    for (const TRequestField field : kFields) {
        const int32_t value = FSession->Setting(field);
        if (FRemembered->Values().*kRememberedAs[static_cast<size_t>(field)] == value) continue;
        changed = true;
        QLineEdit* edit = edits[static_cast<size_t>(field)];
        if (TSession::ReadSetting(field, Text(edit)) != value)
            edit->setText(QString::fromStdString(TSession::SettingText(field, value)));
    }
    if (!changed) return;
    FRemembered->Set(
        [this](orvi::TPreferences& P) {
            for (const TRequestField field : kFields)
                P.*kRememberedAs[static_cast<size_t>(field)] = FSession->Setting(field);
        },
        {orvi::TPrefField::Start, orvi::TPrefField::End, orvi::TPrefField::Steps,
         orvi::TPrefField::DDSClock});
}

bool TMainForm::ApplyBand(int32_t StartKHz, int32_t EndKHz) {
    // Shown as if typed, and checked as typed values are.
    const std::string start = orvi::FormatMHz(StartKHz);
    const std::string end = orvi::FormatMHz(EndKHz);
    eFstart->setText(QString::fromStdString(start));
    const bool startTaken = AcceptSetting(TRequestField::Start, start);
    eFend->setText(QString::fromStdString(end));
    return AcceptSetting(TRequestField::End, end) && startTaken;
}

void TMainForm::eFstartExit() {
    AcceptSetting(TRequestField::Start, Text(eFstart));
}

void TMainForm::eFendExit() {
    AcceptSetting(TRequestField::End, Text(eFend));
}

void TMainForm::eStepsExit() {
    AcceptSetting(TRequestField::Steps, Text(eSteps));
}

void TMainForm::eDDSFreqExit() {
    AcceptSetting(TRequestField::DDSClock, Text(eDDSFreq));
}

void TMainForm::eFstartEndKeyPress(QLineEdit* Sender, QChar& Key) {
    Key = QChar(orvi::FilterFrequencyKey(Key.unicode(), Sender->text().toStdU16String()));
}

void TMainForm::eDDSFreqKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterDigitKey(Key.unicode()));
}

void TMainForm::eCalRLExit() {
    const orvi::SettingCheck<double> check = orvi::CheckCalRL(Text(eCalRL));
    if (!check.Accepted()) {
        Refuse(eCalRL, check.Message, orvi::FormatShortest(FSession->CalRL()));
        return;
    }
    const double calRL = check.Value;
    FSession->SetCalRL(calRL);
    FRemembered->Set([calRL](orvi::TPreferences& P) { P.CalRL = calRL; }, {orvi::TPrefField::CalRL});
}

void TMainForm::eCalRLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterCalibrationKey(Key.unicode()));
}

void TMainForm::eCorLExit() {
    FCalculator->ValueEntered();
}

void TMainForm::eCorLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterGivenValueKey(Key.unicode()));
}
