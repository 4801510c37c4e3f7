// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The suites of one folder are built as one program, which runs the suite its first argument names;
// one compile of the folder costs far less than one of each suite. Qt Test's main macros are kept as
// they are in every suite: this turns the main they would define into an entry the program looks up
// by the suite's file name, and runs exactly as that main would have.

#include <QtTest>

namespace orvi::test {

using TSuiteRun = int (*)(int argc, char* argv[]);

// Registers the suite written in File (its name is the file's, without folder and extension).
struct TSuiteEntry {
    TSuiteEntry(const char* File, TSuiteRun Run);
};

} // namespace orvi::test

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    namespace {                                                                                              \
    int RunSuite##TestObject(int argc, char* argv[]) {                                                       \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    const orvi::test::TSuiteEntry SuiteEntry##TestObject(__FILE__, &RunSuite##TestObject);                   \
    }
