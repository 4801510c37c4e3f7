// SPDX-License-Identifier: GPL-3.0-or-later
// The five settings edits as the user meets them: keys typed into the real edits, the focus leaving,
// the field, the edit's text, the error box and where the focus ends up.
#include "../formdriver.h"
#include "gui/mainform.h"

#include <QLineEdit>
#include <QtTest>
#include <cmath>
#include <memory>

namespace test_settings_edits {

namespace {
// The value the window now works with for the setting of that edit: what the sweep thread takes
// for its next request, or for the calibration the return loss of a sweep handed over now.
double Stored(TMainForm& Form, const QString& Edit) {
    const orvi::TSweepRequest next = NextRequest(Form);
    if (Edit == "eFstart") return next.StartKHz;
    if (Edit == "eFend") return next.EndKHz;
    if (Edit == "eSteps") return next.Steps;
    if (Edit == "eDDSFreq") return next.ClockHz;
    DeliverSweep(Form, {100, 30000, 2, next.ClockHz}, SweepBytes(2, [](int32_t) {
                     return std::pair{0, 600};
                 }));
    // Word 600 at 60 dB per 1024 counts, less 20 dB: 35.15625 - 20 = 15.15625 dB before calibration.
    return Form.Points().Get(0)->FReturnLoss - 15.15625;
}
} // namespace

class TestSettingsEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> FForm;
    QStringList FMessages;

    QLineEdit* Edit(const QString& Name) { return Control<QLineEdit>(*FForm, Name); }

private slots:
    void init() {
        FMessages.clear();
        TDialogs::ErrorBoxHook = [this](const QString& Message) { FMessages << Message; };
        FForm = std::make_unique<TMainForm>();
        FForm->show();
        QApplication::setActiveWindow(FForm.get());
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }

    void cleanup() {
        FForm.reset();
        TDialogs::ErrorBoxHook = nullptr;
    }

    // keys: typed after the edit has been emptied with Backspace; pasted: put in as a paste would,
    // past the key filter. field: the value the field holds afterwards.
    void typeAndLeave_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("field");
        QTest::addColumn<QString>("message");

        QTest::newRow("start 0.0015") << "eFstart"
                                      << "0.0015" << false << "0.0015" << 2.0 << "";
        QTest::newRow("start 0.0025") << "eFstart"
                                      << "0.0025" << false << "0.0025" << 2.0 << "";
        QTest::newRow("start second point") << "eFstart"
                                            << "1..5" << false << "1.5" << 1500.0 << "";
        QTest::newRow("start comma") << "eFstart"
                                     << "1,5" << false << "1.5" << 1500.0 << "";
        QTest::newRow("start comma after a point") << "eFstart"
                                                   << "1.5,2" << false << "1.52" << 1520.0 << "";
        QTest::newRow("start letter") << "eFstart"
                                      << "1x8" << false << "18" << 18000.0 << "";
        QTest::newRow("start emptied") << "eFstart"
                                       << "" << false << "" << 0.0 << "";
        QTest::newRow("start 180.001")
            << "eFstart"
            << "180.001" << false << "0.1" << 100.0 << "Frequency can not be higher than 180 MHz.";
        QTest::newRow("end 0.1005") << "eFend"
                                    << "0.1005" << false << "0.1005" << 100.0 << "";
        QTest::newRow("end 200") << "eFend"
                                 << "200" << false << "200" << 200000.0 << "";
        QTest::newRow("end 0.05") << "eFend"
                                  << "0.05" << false << "30" << 30000.0
                                  << "Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("end emptied") << "eFend"
                                     << "" << false << "30" << 30000.0
                                     << "Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("end pasted minus")
            << "eFend"
            << "-5" << true << "30" << 30000.0 << "Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("steps 2") << "eSteps"
                                 << "2" << false << "2" << 2.0 << "";
        QTest::newRow("steps letter") << "eSteps"
                                      << "4a0.0" << false << "400" << 400.0 << "";
        QTest::newRow("steps 4001") << "eSteps"
                                    << "4001" << false << "500" << 500.0
                                    << "Steps must be between 2 and 4000.";
        QTest::newRow("steps wraps to 2")
            << "eSteps"
            << "4294967298" << false << "500" << 500.0 << "Steps must be between 2 and 4000.";
        QTest::newRow("clock 500000000") << "eDDSFreq"
                                         << "500000000" << false << "500000000" << 500000000.0 << "";
        QTest::newRow("clock 0") << "eDDSFreq"
                                 << "0" << false << "400000000" << 400000000.0
                                 << "DDS frequency must be between 1 and 500000000 Hz.";
        // Together with the end frequency of 30 MHz: its word must fit 32 bits.
        QTest::newRow("clock at the end frequency")
            << "eDDSFreq"
            << "30000000" << false << "400000000" << 400000000.0
            << "At a DDS clock of 30000000 Hz the end frequency 30 MHz needs the frequency word 4294967296, "
               "beyond the instrument's 32 bits: every frequency must lie below the clock.";
        QTest::newRow("clock just above the end frequency")
            << "eDDSFreq"
            << "30000001" << false << "30000001" << 30000001.0 << "";
        QTest::newRow("cal comma") << "eCalRL"
                                   << "-1,5" << false << "-1.5" << -1.5 << "";
        QTest::newRow("cal letters") << "eCalRL"
                                     << "2x" << false << "2" << 2.0 << "";
        QTest::newRow("cal pasted text") << "eCalRL"
                                         << "two dB" << true << "two dB" << 0.0 << "";
        QTest::newRow("cal 21") << "eCalRL"
                                << "21" << false << "-0.7" << -0.7
                                << "R.L. calibration must be between -20 and 20 dB.";
        QTest::newRow("cal pasted 1e300")
            << "eCalRL"
            << "1e300" << true << "-0.7" << -0.7 << "R.L. calibration must be between -20 and 20 dB.";
    }

    void typeAndLeave() {
        QFETCH(QString, edit);
        QFETCH(QString, keys);
        QFETCH(bool, pasted);
        QFETCH(QString, shown);
        QFETCH(double, field);
        QFETCH(QString, message);

        QLineEdit* e = Edit(edit);
        QVERIFY(e);
        e->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace); // a control character: must pass every filter
        QCOMPARE(e->text(), QString());
        if (pasted)
            e->insert(keys);
        else
            QTest::keyClicks(e, keys);
        QTest::keyClick(e, Qt::Key_Tab);

        QCOMPARE(FMessages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(e->text(), shown);
        if (edit == "eCalRL")
            QVERIFY2(std::fabs(Stored(*FForm, edit) - field) < 1e-12,
                     qPrintable(QString::number(Stored(*FForm, edit))));
        else if (edit == "eDDSFreq")
            QVERIFY(std::fabs(Stored(*FForm, edit) - field) < 1e-3);
        else
            QCOMPARE(Stored(*FForm, edit), field);
        if (message.isEmpty())
            QVERIFY(QApplication::focusWidget() != e);
        else
            QCOMPARE(QApplication::focusWidget(), e);
        // The request's clock always follows the clock the edit shows.
        QCOMPARE(NextRequest(*FForm).ClockHz, Control<QLineEdit>(*FForm, "eDDSFreq")->text().toInt());
    }

    // Enter applies the value through the same check as leaving the edit, and the focus stays; a
    // refused value is said once, also when the edit is left afterwards.
    void enterApplies_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("start 14,2") << "eFstart"
                                    << "14,2"
                                    << "14.2" << 14200.0 << "";
        QTest::newRow("steps 4001") << "eSteps"
                                    << "4001"
                                    << "500" << 500.0 << "Steps must be between 2 and 4000.";
        QTest::newRow("calibration -2") << "eCalRL"
                                        << "-2"
                                        << "-2" << -2.0 << "";
    }
    void enterApplies() {
        QFETCH(QString, edit);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(double, field);
        QFETCH(QString, message);
        QLineEdit* e = Edit(edit);
        e->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, keys);
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e);
        QCOMPARE(e->text(), shown);
        QCOMPARE(FMessages, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY2(std::fabs(Stored(*FForm, edit) - field) < 1e-9,
                 qPrintable(QString::number(Stored(*FForm, edit))));
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(FMessages.size(), message.isEmpty() ? 0 : 1);
    }

    // A refusal restores the last accepted value, not the start value, and leaves the other fields.
    void refusalShowsLastAcceptedValue() {
        QLineEdit* e = Edit("eFstart");
        e->setFocus(Qt::TabFocusReason);
        e->setText("14.0705");
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(NextRequest(*FForm).StartKHz, 14070);
        QVERIFY(FMessages.isEmpty());

        e->setFocus(Qt::TabFocusReason);
        e->setText("-3");
        Edit("eSteps")->setFocus(Qt::TabFocusReason);
        QCOMPARE(FMessages, QStringList{"Frequency can not be lower than 0 MHz."});
        QCOMPARE(e->text(), QString("14.07"));
        QCOMPARE(NextRequest(*FForm).StartKHz, 14070);
        QCOMPARE(NextRequest(*FForm).EndKHz, 30000);
        QCOMPARE(QApplication::focusWidget(), e);
    }

    // Typing alone stores nothing; only leaving the edit does.
    void typingAloneChangesNoField() {
        QLineEdit* e = Edit("eSteps");
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        QTest::keyClicks(e, "1000");
        QCOMPARE(e->text(), QString("1000"));
        QCOMPARE(NextRequest(*FForm).Steps, 500);
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(NextRequest(*FForm).Steps, 1000);
    }
};

QTEST_MAIN(TestSettingsEdits)
} // namespace test_settings_edits
#include "test_settings_edits.moc"
