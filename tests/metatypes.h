// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The project's types that suites pass through Qt Test's data tables. Declared here once: the suites
// of a folder are compiled as one unit, where a second declaration of a type would be an error.

#include "core/plotgeometry.h"
#include "core/reactancesign.h"
#include "core/request.h"
#include "core/smithchart.h"
#include "core/sweepstatus.h"
#include "core/tuning.h"
#include "core/windowlayout.h"
#include "sim/bridge.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QMetaType>
#include <complex>
#include <vector>

Q_DECLARE_METATYPE(orvi::PlotScale)
Q_DECLARE_METATYPE(orvi::TRect)
Q_DECLARE_METATYPE(orvi::TSweepProgress)
Q_DECLARE_METATYPE(orvi::TSweepRequest)
Q_DECLARE_METATYPE(orvi::TProbe)
Q_DECLARE_METATYPE(orvi::TSign)
Q_DECLARE_METATYPE(orvi::TSignGrade)
Q_DECLARE_METATYPE(orvi::TToldSign)
Q_DECLARE_METATYPE(orvi::TTrendWay)
Q_DECLARE_METATYPE(std::vector<orvi::TSign>)
Q_DECLARE_METATYPE(std::vector<orvi::TSignGrade>)
Q_DECLARE_METATYPE(std::vector<orvi::TSignReading>)
Q_DECLARE_METATYPE(std::complex<double>) // orvi::TGamma, orvi::sim::TComplex
Q_DECLARE_METATYPE(orvi::sim::TBridge)
Q_DECLARE_METATYPE(orvi::sim::TFaults)
Q_DECLARE_METATYPE(orvi::sim::TFeedLine)
Q_DECLARE_METATYPE(orvi::sim::TLoad)
Q_DECLARE_METATYPE(orvi::sim::TLoadModel)
Q_DECLARE_METATYPE(orvi::sim::TSimOptions)
Q_DECLARE_METATYPE(orvi::sim::TSweepRequest)
Q_DECLARE_METATYPE(std::vector<orvi::sim::TLoadPoint>)
Q_DECLARE_METATYPE(std::vector<orvi::sim::TSweepRequest>)
