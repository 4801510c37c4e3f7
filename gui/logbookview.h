// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/logbook.h"
#include "sessionview.h"

#include <QImage>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TPanelPlus;

// The antenna logbook (File > Logbook, object name "LogbookView"): an antenna named or chosen, the sweep
// on screen added to its log with a note, and the log as a table and a small plot of each entry's
// resonance, lowest SWR and SWR < 2 bandwidth over time, oldest left; an entry opens as the sweep on
// screen or as a memory.
class TLogbookView : public TSessionView {
    Q_OBJECT

public:
    // OpenSweep: shows a saved sweep as the sweep on screen, as File > Open sweep does.
    TLogbookView(TSession& Session, const QString& Root, std::function<void(const QString&)> OpenSweep,
                 QWidget* Parent = nullptr);

    // The figures the small plot draws, each in its own strip and colour.
    enum TSeries { lsResonance, lsLowSWR, lsBandwidth, lsCount };
    // Blue, red and green, 0x00BBGGRR as the pictures take them.
    static constexpr std::array<uint32_t, lsCount> kSeriesColors = {0xC00000, 0x0000C0, 0x008000};
    // The plot as shown, and where it put entry Entry's dot of Series; none for a figure the entry
    // does not have.
    const QImage& PlotPicture() const { return FPicture; }
    std::optional<QPoint> PlotPlace(TSeries Series, int Entry) const;
    // The log of the antenna chosen, as read when it was last shown.
    const TLogbook::TLog& Log() const { return FLog; }

protected:
    void SessionChanged(TSession::TChanges What) override;

private:
    void AddSweep();
    void ShowLog();
    void Render();
    // The entry of the selected row; -1 for none.
    int SelectedEntry() const;
    void OpenEntry(bool AsMemory);
    // The figure Series of entry Entry, in the strip's own unit.
    std::optional<double> Figure(TSeries Series, int Entry) const;

    TLogbook FLogbook;
    std::function<void(const QString&)> FOpenSweep;
    TLogbook::TLog FLog;
    QString FProblemsSaid;
    QComboBox* cbLogAntenna;
    QLineEdit* eLogNote;
    QPushButton* btnLogAdd;
    QTableWidget* tblLog;
    TPanelPlus* FPlot;
    QLabel* lblLogFolder;
    QPushButton* btnLogOpenSweep;
    QPushButton* btnLogOpenMemory;
    QImage FPicture;
    // The strips' value ranges, as last drawn.
    std::array<std::pair<double, double>, lsCount> FRanges{};
    // The entries' dates in seconds, and whether they stand along a time axis.
    std::vector<int64_t> FSecs;
    bool FTimeAxis = false;
};
