// SPDX-License-Identifier: GPL-3.0-or-later
// The settings edits: key filters and the checks when the focus leaves an edit. The checks and the
// filters themselves live in core/settings; the handlers show the message or store the value.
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

std::string IntegerText(int32_t Value) {
    return std::to_string(Value);
}

// How each setting of the request is checked, shown and remembered.
struct TRequestRule {
    orvi::SettingCheck<int32_t> (*Check)(std::string_view Text);
    std::string (*Format)(int32_t Value); // the text its edit shows
    orvi::TPrefField Pref;
    int32_t orvi::TPreferences::*Member;
};

const TRequestRule& RuleOf(TRequestField Field) {
    static const TRequestRule rules[] = {
        {orvi::CheckStartKHz, orvi::FormatMHz, orvi::TPrefField::Start, &orvi::TPreferences::StartKHz},
        {orvi::CheckEndKHz, orvi::FormatMHz, orvi::TPrefField::End, &orvi::TPreferences::EndKHz},
        {orvi::CheckSteps, IntegerText, orvi::TPrefField::Steps, &orvi::TPreferences::Steps},
        {orvi::CheckDDSClock, IntegerText, orvi::TPrefField::DDSClock, &orvi::TPreferences::DDSClockHz}};
    return rules[static_cast<size_t>(Field)];
}

} // namespace

void TMainForm::Refuse(QLineEdit* Edit, const std::string& Message, const std::string& Stored) {
    FDialogs.Error(QString::fromStdString(Message));
    Edit->setText(QString::fromStdString(Stored));
    Edit->setFocus();
}

bool TMainForm::AcceptSetting(TRequestField Field, const std::string& Text) {
    const TRequestRule& rule = RuleOf(Field);
    const orvi::SettingCheck<int32_t> check = rule.Check(Text);
    const std::string refusal = check.Accepted() ? FSession->SetSetting(Field, check.Value) : check.Message;
    if (!refusal.empty()) {
        QLineEdit* const edits[] = {eFstart, eFend, eSteps, eDDSFreq};
        Refuse(edits[static_cast<size_t>(Field)], refusal, rule.Format(FSession->Setting(Field)));
        return false;
    }
    FRemembered->Set([&](orvi::TPreferences& P) { P.*rule.Member = check.Value; }, {rule.Pref});
    return true;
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
    const double calRL = orvi::ReadCalibration(Text(eCalRL));
    FSession->SetCalRL(calRL);
    FRemembered->Set([calRL](orvi::TPreferences& P) { P.CalRL = calRL; }, {orvi::TPrefField::CalRL});
}

void TMainForm::eCalRLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterCalibrationKey(Key.unicode()));
}

void TMainForm::eCorLExit() {
    FCalcCorL = orvi::ReadGivenValue(Text(eCorL));
    FRemembered->Set([this](orvi::TPreferences& P) { P.CalcValue = FCalcCorL; },
                     {orvi::TPrefField::CalcValue});
}

void TMainForm::eCorLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterGivenValueKey(Key.unicode()));
}
