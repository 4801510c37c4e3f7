// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemports.h"

#include <QSerialPortInfo>
#include <QString>

std::vector<orvi::PortRecord> SystemPortRecords(std::vector<std::string>& Serials) {
    std::vector<orvi::PortRecord> records;
    Serials.clear();
#ifdef Q_OS_WIN
    records = orvi::RegistryPortRecords();
    for (const orvi::PortRecord& record : records)
        Serials.push_back(
            QSerialPortInfo(QString::fromStdString(record.PortName)).serialNumber().toStdString());
#else
    // A USB serial chip is the instrument's virtual COM port.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string location = info.systemLocation().toStdString();
        records.push_back({info.hasVendorIdentifier() ? "USB VCP " + location : location,
                           info.portName().toStdString(), location});
        Serials.push_back(info.serialNumber().toStdString());
    }
#endif
    return records;
}
