// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep point list and the serial port list: plain records, no widgets.
#include "core/portlist.h"
#include "core/vnalist.h"

#include <QtTest>
#include <stdexcept>

namespace test_records {

using orvi::PortRecord;

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void listIndicesAndOwnership() {
        TVNAList list;
        list.ClearAndFree(); // empty: nothing happens
        QCOMPARE(list.Count(), 0);
        TVNAEntry a;
        a.FSWR = 1.5;
        QCOMPARE(list.Add(a), 0);
        QCOMPARE(list.Add(a), 1);
        TVNAEntry* third = list.CreateAndAdd();
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Get(2), third);
        QCOMPARE(list.Get(1)->FSWR, 1.5);
    }

    void refilledEntriesStartZeroed() {
        // Blocks are kept across ClearAndFree; an entry handed out again must not carry old values.
        TVNAList list;
        for (int i = 0; i < 3000; ++i)
            list.CreateAndAdd()->FZ = 42.0 + i;
        list.ClearAndFree();
        QCOMPARE(list.Count(), 0);
        TVNAEntry* e = list.CreateAndAdd();
        QCOMPARE(list.Get(0), e);
        QCOMPARE(e->FZ, 0.0);
        QCOMPARE(e->FADCMagnitude, 0);
        QCOMPARE(e->FFrequency, 0.0);
    }

    void entriesStayPutWhileTheListGrows() {
        TVNAList list;
        TVNAEntry* first = list.CreateAndAdd();
        first->FQ = 7.0;
        for (int i = 0; i < 4500; ++i)
            list.CreateAndAdd();
        QCOMPARE(list.Get(0), first);
        QCOMPARE(first->FQ, 7.0);
    }

    void getOutsideTheListThrows() {
        TVNAList list;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Get(0));
        list.CreateAndAdd();
        list.CreateAndAdd();
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Get(2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Get(-1));
        QCOMPARE(list.Count(), 2);
    }

    void portList_data() {
        QTest::addColumn<std::vector<PortRecord>>("records");
        QTest::addColumn<std::string>("preferred");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("selected");

        QTest::newRow("none") << std::vector<PortRecord>{} << std::string() << QStringList{} << -1;
        QTest::newRow("plain text order, first selected")
            << std::vector<PortRecord>{{"\\Device\\Serial0", "COM2", {}}, {"\\Device\\Serial1", "COM10", {}}}
            << std::string() << QStringList{"COM10", "COM2"} << 0;
        QTest::newRow("later VCP wins whatever the sorted order")
            << std::vector<PortRecord>{{"\\Device\\VCP0", "COM3", {}},
                                       {"\\Device\\Serial0", "COM1", {}},
                                       {"\\Device\\VCP1", "COM12", {}}}
            << std::string() << QStringList{"COM1", "COM12", "COM3"} << 1;
        QTest::newRow("earlier VCP kept when sorted last")
            << std::vector<PortRecord>{{"\\Device\\VCP0", "COM9", {}}, {"\\Device\\Serial0", "COM1", {}}}
            << std::string() << QStringList{"COM1", "COM9"} << 1;
        QTest::newRow("small vcp does not count")
            << std::vector<PortRecord>{{"\\Device\\Serial0", "COM1", {}}, {"\\Device\\usbvcp", "COM5", {}}}
            << std::string() << QStringList{"COM1", "COM5"} << 0;
        QTest::newRow("entry without a number left out")
            << std::vector<PortRecord>{{"\\Device\\VCP0", "COMX", {}},
                                       {"\\Device\\Serial0", "COM4", {}},
                                       {"\\Device\\Serial1", "CO", {}},
                                       {"\\Device\\Serial2", "COM7a", {}}}
            << std::string() << QStringList{"COM4"} << 0;
        QTest::newRow("device paths carried, USB marked VCP")
            << std::vector<PortRecord>{{"/dev/ttyS0", "ttyS0", "/dev/ttyS0"},
                                       {"USB VCP /dev/ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"}}
            << std::string() << QStringList{"ttyS0", "ttyUSB0"} << 1;
        QTest::newRow("named on the command line wins")
            << std::vector<PortRecord>{{"USB VCP /dev/ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"},
                                       {"", "/dev/pts/4", "/dev/pts/4"}}
            << std::string("/dev/pts/4") << QStringList{"/dev/pts/4", "ttyUSB0"} << 0;
    }

    void portList() {
        QFETCH(std::vector<PortRecord>, records);
        QFETCH(std::string, preferred);
        QFETCH(QStringList, texts);
        QFETCH(int, selected);
        const orvi::PortList list = orvi::BuildPortList(records, preferred);
        QStringList got;
        for (const auto& e : list.Entries)
            got << QString::fromStdString(e.Text);
        QCOMPARE(got, texts);
        QCOMPARE(list.Selected, selected);
    }

    // With the simulated instrument offered: preselected unless the list holds the instrument's USB
    // serial device or the port asked for; a legacy on-board port is only offered.
    void portListWithDemo_data() {
        QTest::addColumn<std::vector<PortRecord>>("records");
        QTest::addColumn<std::string>("preferred");
        QTest::addColumn<bool>("preferDemo");
        QTest::addColumn<QString>("selected");

        const PortRecord legacy{"/dev/ttyS0", "ttyS0", "/dev/ttyS0"};
        const PortRecord usb{"USB VCP /dev/ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"};
        QTest::newRow("nothing listed")
            << std::vector<PortRecord>{} << std::string() << false << "Demo (sim)";
        QTest::newRow("on-board port only")
            << std::vector<PortRecord>{legacy} << std::string() << false << "Demo (sim)";
        QTest::newRow("Windows COM1 only") << std::vector<PortRecord>{{"\\Device\\Serial0", "COM1", {}}}
                                           << std::string() << false << "Demo (sim)";
        QTest::newRow("USB adapter") << std::vector<PortRecord>{legacy, usb} << std::string() << false
                                     << "ttyUSB0";
        QTest::newRow("on-board port remembered")
            << std::vector<PortRecord>{legacy} << std::string("ttyS0") << false << "ttyS0";
        QTest::newRow("--demo over the USB adapter")
            << std::vector<PortRecord>{legacy, usb} << std::string() << true << "Demo (sim)";
    }

    void portListWithDemo() {
        QFETCH(std::vector<PortRecord>, records);
        QFETCH(std::string, preferred);
        QFETCH(bool, preferDemo);
        QFETCH(QString, selected);
        const orvi::PortList list = orvi::BuildPortListWithDemo(records, preferred, "Demo (sim)", preferDemo);
        QCOMPARE(list.Entries.size(), records.size() + 1);
        QCOMPARE(QString::fromStdString(list.Entries.back().Text), QString("Demo (sim)"));
        QVERIFY(list.Selected >= 0 && size_t(list.Selected) < list.Entries.size());
        QCOMPARE(QString::fromStdString(list.Entries[size_t(list.Selected)].Text), selected);
    }

    void portListCarriesNumberOrPath() {
        const orvi::PortList list = orvi::BuildPortList(
            {{"\\Device\\Serial0", "COM12", {}}, {"x", "ttyACM0", "/dev/ttyACM0"}, {"y", "COM3", {}}});
        QCOMPARE(list.Entries.size(), size_t(3));
        QCOMPARE(list.Entries[0].Text, std::string("COM12"));
        QCOMPARE(list.Entries[0].ComNumber, 12);
        QCOMPARE(list.Entries[1].ComNumber, 3);
        QCOMPARE(list.Entries[2].DevicePath, std::string("/dev/ttyACM0"));
        QVERIFY(list.Entries[0].DevicePath.empty());
    }
};

QTEST_APPLESS_MAIN(TestRecords)
} // namespace test_records
#include "test_records.moc"
