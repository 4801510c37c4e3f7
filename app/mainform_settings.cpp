// The settings edits: key filters and the checks when the focus leaves an edit. The checks and the
// filters themselves live in core/settings; the handlers show the message or store the value.
#include "core/numtext.h"
#include "core/settings.h"
#include "mainform.h"

#include <QLineEdit>

namespace {

std::string Text(const QLineEdit* Edit) {
    return Edit->text().toStdString();
}

} // namespace

void TMainForm::Refuse(QLineEdit* Edit, const std::string& Message, const std::string& Stored) {
    ShowErrorBox(QString::fromStdString(Message));
    Edit->setText(QString::fromStdString(Stored));
    Edit->setFocus();
}

void TMainForm::eFstartExit() {
    const auto check = orvi::CheckStartKHz(Text(eFstart));
    if (!check.Accepted()) {
        Refuse(eFstart, check.Message, orvi::FormatMHz(FUIStart));
        return;
    }
    {
        std::lock_guard lock(CS);
        FUIStart = check.Value;
    }
    FPrefs.StartKHz = check.Value;
    Remember({orvi::TPrefField::Start});
}

void TMainForm::eFendExit() {
    const auto check = orvi::CheckEndKHz(Text(eFend));
    if (!check.Accepted()) {
        Refuse(eFend, check.Message, orvi::FormatMHz(FUIEnd));
        return;
    }
    {
        std::lock_guard lock(CS);
        FUIEnd = check.Value;
    }
    FPrefs.EndKHz = check.Value;
    Remember({orvi::TPrefField::End});
}

void TMainForm::eFstartEndKeyPress(QLineEdit* Sender, QChar& Key) {
    Key = QChar(orvi::FilterFrequencyKey(Key.unicode(), Sender->text().toStdU16String()));
}

void TMainForm::eStepsExit() {
    const auto check = orvi::CheckSteps(Text(eSteps));
    if (!check.Accepted()) {
        Refuse(eSteps, check.Message, std::to_string(FUISteps));
        return;
    }
    {
        std::lock_guard lock(CS);
        FUISteps = check.Value;
    }
    FPrefs.Steps = check.Value;
    Remember({orvi::TPrefField::Steps});
}

void TMainForm::eDDSFreqExit() {
    const auto check = orvi::CheckDDSClock(Text(eDDSFreq));
    if (!check.Accepted()) {
        Refuse(eDDSFreq, check.Message, std::to_string(FUIDDSF));
        return;
    }
    {
        std::lock_guard lock(CS);
        FUIDDSF = check.Value;
    }
    FPrefs.DDSClockHz = check.Value;
    Remember({orvi::TPrefField::DDSClock});
}

void TMainForm::eDDSFreqKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterDigitKey(Key.unicode()));
}

void TMainForm::eCalRLExit() {
    FCalRL = orvi::ReadCalibration(Text(eCalRL));
    FPrefs.CalRL = FCalRL;
    Remember({orvi::TPrefField::CalRL});
}

void TMainForm::eCalRLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterCalibrationKey(Key.unicode()));
}

void TMainForm::eCorLExit() {
    FCalcCorL = orvi::ReadGivenValue(Text(eCorL));
    FPrefs.CalcValue = FCalcCorL;
    Remember({orvi::TPrefField::CalcValue});
}

void TMainForm::eCorLKeyPress(QLineEdit*, QChar& Key) {
    Key = QChar(orvi::FilterGivenValueKey(Key.unicode()));
}
