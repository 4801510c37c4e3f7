// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Start-up timing for the benchmarks: when the environment variable ORVI_REPORT_FIRST_PAINT is set,
// the end of Widget's first paint is written to stderr as "first-paint <ns>", the steady clock's
// reading in nanoseconds (CLOCK_MONOTONIC on Linux, comparable across processes). Otherwise nothing
// is installed.
void ReportFirstPaint(QWidget* Widget);
