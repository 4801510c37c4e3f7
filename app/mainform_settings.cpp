#include "mainform.h"

#include <QLineEdit>

#include "core/numtext.h"
#include "core/settings.h"

namespace {

std::string Text(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// A refused value: the message first, then the edit shows what is stored and keeps the focus.
void Refuse(TMainForm& Form, QLineEdit* Edit, const std::string& Message, const std::string& Stored) {
    Form.ShowErrorBox(QString::fromStdString(Message));
    Edit->setText(QString::fromStdString(Stored));
    Edit->setFocus();
}

} // namespace

void TMainForm::eFstartExit() {
    const auto check = orvi::CheckStartKHz(Text(eFstart));
    if (!check.Accepted()) {
        Refuse(*this, eFstart, check.Message, orvi::FormatMHz(FUIStart));
        return;
    }
    std::lock_guard lock(CS);
    FUIStart = check.Value;
}

void TMainForm::eFendExit() {
    const auto check = orvi::CheckEndKHz(Text(eFend));
    if (!check.Accepted()) {
        Refuse(*this, eFend, check.Message, orvi::FormatMHz(FUIEnd));
        return;
    }
    std::lock_guard lock(CS);
    FUIEnd = check.Value;
}

void TMainForm::eFstartEndKeyPress(QLineEdit* Sender, QChar& Key) {
    Key = QChar(orvi::FilterFrequencyKey(Key.unicode(), Sender->text().toStdU16String()));
}

void TMainForm::eStepsExit() {
    const auto check = orvi::CheckSteps(Text(eSteps));
    if (!check.Accepted()) {
        Refuse(*this, eSteps, check.Message, std::to_string(FUISteps));
        return;
    }
    std::lock_guard lock(CS);
    FUISteps = check.Value;
}

void TMainForm::eDDSFreqExit() {
    const auto check = orvi::CheckDDSClock(Text(eDDSFreq));
    if (!check.Accepted()) {
        Refuse(*this, eDDSFreq, check.Message, std::to_string(FUIDDSF));
        return;
    }
    std::lock_guard lock(CS);
    FUIDDSF = check.Value;
    FUIDDSStep = orvi::DDSStepPerKHz(FUIDDSF);
}

void TMainForm::eDDSFreqKeyPress(QLineEdit*, QChar& Key) { Key = QChar(orvi::FilterDigitKey(Key.unicode())); }

void TMainForm::eCalRLExit() {
    const double calibration = orvi::ReadCalibration(Text(eCalRL));
    std::lock_guard lock(CS);
    FCalRL = calibration;
}

void TMainForm::eCalRLKeyPress(QLineEdit*, QChar& Key) { Key = QChar(orvi::FilterCalibrationKey(Key.unicode())); }
