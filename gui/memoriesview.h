// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessionview.h"

#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TDialogs;
class TPanelPlus;

// The memories beside the live sweep (Trace > Memories, object name "MemoriesView"): a row per
// memory with its colour, whether it is shown, its name (edited in place), date and calibration;
// on request its values at the markers, and the live sweep's difference against one of them. Each
// memory is opened from a file, saved to one, or removed.
class TMemoriesView : public TSessionView {
    Q_OBJECT

public:
    TMemoriesView(TSession& Session, const TDialogs& Dialogs, QWidget* Parent = nullptr);

    // Reads the file into the first free memory.
    void OpenFile(const QString& Path);
    // "Live − M2 at marker 1: SWR +0.12, R.L. −1.30 dB"; empty without a memory chosen.
    QString DifferenceText() const;
    // Live minus the memory chosen over the live sweep: ΔSWR in the plot's SWR colour and ΔR.L. in its
    // R.L. colour, each over its own range around a zero line; empty without a memory chosen.
    const QImage& DifferencePicture() const { return FDifference; }

protected:
    void SessionChanged(TSession::TChanges What) override;

private:
    void Fill();
    void ShowDifference();
    void DrawDifference();
    void ItemChanged(QTableWidgetItem* Item);
    // The memory of the selected row; -1 for none.
    int SelectedSlot() const;

    const TDialogs& FDialogs;
    QTableWidget* tblMemories;
    QCheckBox* cbMemoriesAtMarkers;
    QComboBox* cbMemoryDifference;
    QLabel* lblMemoryDifference;
    QPushButton* btnMemoryOpen;
    QPushButton* btnMemorySave;
    QPushButton* btnMemoryRemove;
    TPanelPlus* pnlMemoryDifference;
    QImage FDifference;
    bool FFilling = false;
};
