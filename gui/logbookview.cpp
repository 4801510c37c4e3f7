// SPDX-License-Identifier: GPL-3.0-or-later
#include "logbookview.h"

#include "core/numtext.h"
#include "core/readouts.h"
#include "core/sweepexport.h"
#include "devicebitmap.h"
#include "panelplus.h"
#include "plaintext.h"
#include "session/measurement.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

enum TLogColumn { lcDate, lcNote, lcResonance, lcLowSWR, lcBandwidth, lcCount };

QString LogText(const std::string& S) {
    return QString::fromStdString(S);
}

// Room around each strip of the small plot, and its name's width on the left.
constexpr int kStripMargin = 6;
constexpr int kStripLabel = 110;

} // namespace

TLogbookView::TLogbookView(TSession& Session, const QString& Root,
                           std::function<void(const QString&)> OpenSweep, QWidget* Parent)
    : TSessionView(Session, Parent), FLogbook(Root), FOpenSweep(std::move(OpenSweep)),
      cbLogAntenna(new QComboBox(this)), eLogNote(new QLineEdit(this)),
      btnLogAdd(new QPushButton(QStringLiteral("&Add the sweep on screen"), this)),
      tblLog(new QTableWidget(0, lcCount, this)), FPlot(new TPanelPlus(this)),
      lblLogFolder(NewPlainLabel(this)),
      btnLogOpenSweep(new QPushButton(QStringLiteral("Open as the &sweep on screen"), this)),
      btnLogOpenMemory(new QPushButton(QStringLiteral("Open as a &memory"), this)) {
    setObjectName("LogbookView");
    setWindowTitle(QStringLiteral("Logbook"));
    cbLogAntenna->setObjectName("cbLogAntenna");
    cbLogAntenna->setEditable(true);
    cbLogAntenna->setInsertPolicy(QComboBox::NoInsert);
    cbLogAntenna->addItems(FLogbook.Antennas());
    eLogNote->setObjectName("eLogNote");
    eLogNote->setMaxLength(static_cast<int>(orvi::kMaxNoteBytes) / 4);
    btnLogAdd->setObjectName("btnLogAdd");
    tblLog->setObjectName("tblLog");
    tblLog->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Note"),
                                       QStringLiteral("Resonance"), QStringLiteral("Lowest SWR"),
                                       QStringLiteral("SWR < 2, kHz")});
    tblLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblLog->setSelectionMode(QAbstractItemView::SingleSelection);
    tblLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblLog->horizontalHeader()->setStretchLastSection(true);
    FPlot->setObjectName("pnlLogPlot");
    FPlot->setMinimumHeight(150);
    FPlot->SetPicture(&FPicture);
    FPlot->OnResize = [this] { Render(); };
    lblLogFolder->setObjectName("lblLogFolder");
    lblLogFolder->setText(QStringLiteral("Kept in ") + QDir::toNativeSeparators(Root));
    btnLogOpenSweep->setObjectName("btnLogOpenSweep");
    btnLogOpenMemory->setObjectName("btnLogOpenMemory");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("A&ntenna:"), cbLogAntenna);
    form->addRow(QStringLiteral("N&ote:"), eLogNote);
    auto* add = new QHBoxLayout;
    add->addWidget(btnLogAdd);
    add->addStretch(1);
    auto* open = new QHBoxLayout;
    open->addWidget(btnLogOpenSweep);
    open->addWidget(btnLogOpenMemory);
    open->addStretch(1);
    auto* layout = new QVBoxLayout(Body());
    layout->addLayout(form);
    layout->addLayout(add);
    layout->addWidget(tblLog, 1);
    layout->addWidget(FPlot, 1);
    layout->addLayout(open);
    layout->addWidget(lblLogFolder);
    resize(620, 560);

    connect(btnLogAdd, &QPushButton::clicked, this, [this] { AddSweep(); });
    connect(cbLogAntenna, &QComboBox::currentTextChanged, this, [this] { ShowLog(); });
    connect(btnLogOpenSweep, &QPushButton::clicked, this, [this] { OpenEntry(false); });
    connect(btnLogOpenMemory, &QPushButton::clicked, this, [this] { OpenEntry(true); });
    ShowLog();
}

void TLogbookView::SessionChanged(TSession::TChanges What) {
    if (What & (TSession::chPoints | TSession::chRun))
        btnLogAdd->setEnabled(Session().Measurement().DataAvailable() &&
                              Session().Measurement().Points().Count() > 0);
}

void TLogbookView::AddSweep() {
    const QString antenna = cbLogAntenna->currentText().trimmed();
    if (!Session().Measurement().DataAvailable() || Session().Measurement().Points().Count() == 0) {
        emit Refused(QStringLiteral("There is no sweep on screen to add to the log."));
        return;
    }
    const auto time = orvi::ExportTime();
    const orvi::TExportText text = Session().ExportSweep(orvi::TExportKind::Touchstone, false, time);
    if (!text.Ok()) {
        emit Refused(LogText(text.Message));
        return;
    }
    const TLogbook::TAdded added =
        FLogbook.Add(antenna, eLogNote->text(), text.Text, orvi::IsoDateTimeUtc(time));
    if (!added.Error.isEmpty()) {
        emit Refused(added.Error);
        return;
    }
    eLogNote->clear();
    if (cbLogAntenna->findText(antenna) < 0) cbLogAntenna->addItem(antenna);
    cbLogAntenna->setCurrentText(antenna);
    ShowLog();
    tblLog->selectRow(tblLog->rowCount() - 1);
}

void TLogbookView::ShowLog() {
    const QString antenna = cbLogAntenna->currentText().trimmed();
    FLog = antenna.isEmpty() ? TLogbook::TLog{} : FLogbook.Read(antenna);
    tblLog->setRowCount(0);
    for (const TLogbook::TEntry& e : FLog.Entries) {
        const int row = tblLog->rowCount();
        tblLog->insertRow(row);
        const orvi::TLogFigures& f = e.Figures;
        const QString texts[lcCount] = {
            QDateTime::fromString(LogText(e.Record.Date), Qt::ISODate)
                .toLocalTime()
                .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            LogText(e.Record.Note),
            e.Problem.isEmpty() ? LogText(orvi::LogFigureMHz(f.ResonanceMHz)) : QStringLiteral("not read"),
            f.LowSWR ? LogText(orvi::FormatReadout(*f.LowSWR, 2)) : QString::fromUtf8(orvi::kNoReadingText),
            LogText(orvi::LogBandwidthText(f.Band2))};
        for (int c = 0; c < lcCount; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (!e.Problem.isEmpty()) item->setToolTip(PlainToolTip(e.Problem));
            tblLog->setItem(row, c, item);
        }
    }
    tblLog->resizeColumnsToContents();
    // Said once per log as it reads, not at every key typed into the name.
    if (!FLog.Problems.isEmpty() && FLog.Problems != FProblemsSaid) emit Refused(FLog.Problems);
    FProblemsSaid = FLog.Problems;
    Render();
}

int TLogbookView::SelectedEntry() const {
    const QList<QTableWidgetItem*> items = tblLog->selectedItems();
    return items.isEmpty() ? -1 : items.front()->row();
}

void TLogbookView::OpenEntry(bool AsMemory) {
    const int entry = SelectedEntry();
    if (entry < 0 || entry >= static_cast<int>(FLog.Entries.size())) {
        emit Refused(QStringLiteral("Choose the entry to open in the log first."));
        return;
    }
    const TLogbook::TEntry& e = FLog.Entries[static_cast<size_t>(entry)];
    if (!AsMemory) {
        FOpenSweep(e.Path);
        return;
    }
    TMemories& memories = Session().Memories();
    const TMemories::TOutcome outcome = memories.Open(e.Path);
    if (!outcome.Error.isEmpty()) {
        emit Refused(outcome.Error);
        return;
    }
    // Named by the antenna and the day rather than by the entry's file.
    const QString day = QDateTime::fromString(LogText(e.Record.Date), Qt::ISODate)
                            .toLocalTime()
                            .toString(QStringLiteral("yyyy-MM-dd"));
    memories.Rename(
        outcome.Slot,
        LogText(orvi::UserNameOf(
            (cbLogAntenna->currentText().trimmed() + QStringLiteral(" ") + day).toStdString(), "log entry")));
}

std::optional<double> TLogbookView::Figure(TSeries Series, int Entry) const {
    const orvi::TLogFigures& f = FLog.Entries[static_cast<size_t>(Entry)].Figures;
    switch (Series) {
    case lsResonance:
        return f.ResonanceMHz;
    case lsLowSWR:
        return f.LowSWR;
    case lsBandwidth:
        if (!f.Band2) return std::nullopt;
        return (f.Band2->HighMHz - f.Band2->LowMHz) * 1000.0;
    case lsCount:
        break;
    }
    return std::nullopt;
}

std::optional<QPoint> TLogbookView::PlotPlace(TSeries Series, int Entry) const {
    if (Entry < 0 || Entry >= static_cast<int>(FLog.Entries.size())) return std::nullopt;
    const std::optional<double> v = Figure(Series, Entry);
    if (!v) return std::nullopt;
    // Where the picture as drawn put it, whatever size the panel has taken since.
    const QSize size = FPicture.deviceIndependentSize().toSize();
    const int strip = size.height() / lsCount;
    const int left = kStripLabel;
    const int width = std::max(1, size.width() - left - kStripMargin);
    // Over time when every entry is later than the one before; else (entries of one second, a clock
    // set back) in their order, evenly, so that none hides another.
    const size_t n = FLog.Entries.size();
    double along = n > 1 ? static_cast<double>(Entry) / static_cast<double>(n - 1) : 0.5;
    if (FTimeAxis)
        along = static_cast<double>(FSecs[static_cast<size_t>(Entry)] - FSecs.front()) /
                static_cast<double>(FSecs.back() - FSecs.front());
    const auto [lo, hi] = FRanges[Series];
    const int top = Series * strip + kStripMargin;
    const int height = std::max(1, strip - 2 * kStripMargin);
    const double up = hi > lo ? (*v - lo) / (hi - lo) : 0.5;
    return QPoint(left + static_cast<int>(along * width + 0.5),
                  top + static_cast<int>((1.0 - up) * height + 0.5));
}

void TLogbookView::Render() {
    const QSize size = FPlot->size();
    const qreal ratio = FPlot->devicePixelRatio();
    FPicture = QImage(size * ratio, QImage::Format_RGB32);
    FPicture.setDevicePixelRatio(ratio);
    FPicture.fill(Qt::white);
    FSecs.clear();
    for (const TLogbook::TEntry& e : FLog.Entries)
        FSecs.push_back(QDateTime::fromString(LogText(e.Record.Date), Qt::ISODate).toSecsSinceEpoch());
    FTimeAxis = FSecs.size() > 1;
    for (size_t i = 1; i < FSecs.size(); ++i)
        FTimeAxis = FTimeAxis && FSecs[i] > FSecs[i - 1];
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::Antialiasing);
    const int strip = size.height() / lsCount;
    const QString names[lsCount] = {QStringLiteral("Resonance, MHz"), QStringLiteral("Lowest SWR"),
                                    QStringLiteral("SWR < 2, kHz")};
    for (int s = 0; s < lsCount; ++s) {
        const auto series = static_cast<TSeries>(s);
        double lo = INFINITY;
        double hi = -INFINITY;
        for (int e = 0; e < static_cast<int>(FLog.Entries.size()); ++e)
            if (const std::optional<double> v = Figure(series, e); v && std::isfinite(*v)) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
        FRanges[static_cast<size_t>(s)] =
            std::isfinite(lo) ? std::make_pair(lo, hi) : std::make_pair(0.0, 0.0);
        const QColor colour = ToQColor(kSeriesColors[static_cast<size_t>(s)]);
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawLine(0, (s + 1) * strip - 1, size.width(), (s + 1) * strip - 1);
        p.setPen(colour);
        p.drawText(QRect(4, s * strip, kStripLabel - 8, strip / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   names[s]);
        if (std::isfinite(lo)) {
            const QString range = lo == hi
                                      ? LogText(orvi::FormatReadout(lo, 3))
                                      : LogText(orvi::FormatReadout(lo, 3)) + QStringLiteral(" \u2013 ") +
                                            LogText(orvi::FormatReadout(hi, 3));
            p.drawText(QRect(4, s * strip + strip / 2, kStripLabel - 8, strip / 2),
                       Qt::AlignLeft | Qt::AlignVCenter, range);
        }
        std::optional<QPoint> last;
        for (int e = 0; e < static_cast<int>(FLog.Entries.size()); ++e) {
            const std::optional<QPoint> at = PlotPlace(series, e);
            if (!at) continue;
            p.setPen(QPen(colour, 1.5));
            if (last) p.drawLine(*last, *at);
            last = at;
        }
        // The dots over the lines, so that each entry's own place shows in its colour.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int e = 0; e < static_cast<int>(FLog.Entries.size()); ++e)
            if (const std::optional<QPoint> at = PlotPlace(series, e)) p.drawEllipse(QPointF(*at), 3.5, 3.5);
    }
    p.end();
    FPlot->update();
}
