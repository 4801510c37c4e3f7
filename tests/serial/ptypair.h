// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// A pseudo-terminal for the serial tests: the component opens the slave by its path, the test plays
// the far end on the master.
class TPtyPair {
public:
    // KeepSlaveOpen: hold a descriptor of the slave too, so that the master stays usable while the
    // component has the slave closed.
    explicit TPtyPair(bool KeepSlaveOpen = true);
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Valid() const { return FMaster >= 0; }
    int Master() const { return FMaster; }
    const std::string& SlavePath() const { return FSlavePath; }

    // Writes all of Data to the master; false on failure.
    bool Write(const std::string& Data);
    // Reads from the master until Len bytes have come or Timeout passes; returns what came.
    std::string Read(std::size_t Len, std::chrono::milliseconds Timeout);
    void CloseMaster();

    // How many descriptors of this process refer to Path.
    static int OpenCount(const std::string& Path);

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

// Aborts the test program if it is still alive after Limit: a deadlock then fails fast and loudly.
class TWatchdog {
public:
    TWatchdog(const char* What, std::chrono::seconds Limit);
    ~TWatchdog();

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    bool FDone = false;
    std::thread FThread;
};
