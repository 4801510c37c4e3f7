// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/bands.h"

#include <QObject>
#include <QString>
#include <cstdint>

class QActionGroup;
class QMenu;
class QWidget;

// The Band menu: the presets of the chosen IARU region and the full range, from the user's band list
// when there is one, else from the list built into the program. Choosing one only says which range
// was chosen; the window puts it through the same checks as typed values.
class TBandMenu : public QObject {
    Q_OBJECT

public:
    // The menu is made a child of MenuParent (the menu bar), which owns it. UserList: the path of the
    // user's own band list (it need not exist; empty for none).
    TBandMenu(QWidget* MenuParent, const QString& UserList, int Region);

    QMenu* Menu() const { return FMenu; }
    int Region() const { return FRegion; }
    // The lines of the list that were left out, or why it could not be read; empty when all is well.
    const QString& Issues() const { return FIssues; }

signals:
    void RangeChosen(int32_t StartKHz, int32_t EndKHz);
    void RegionChosen(int Region);

private:
    void Fill();

    QMenu* FMenu;
    QActionGroup* FBandGroup; // the presets of the chosen region
    orvi::TBandList FBands;
    QString FIssues;
    int FRegion;
};
