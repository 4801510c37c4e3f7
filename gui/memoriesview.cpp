// SPDX-License-Identifier: GPL-3.0-or-later
#include "memoriesview.h"

#include "core/readouts.h"
#include "devicebitmap.h"
#include "dialogs.h"
#include "panelplus.h"
#include "plaintext.h"
#include "plotrenderer.h"
#include "session/measurement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

enum TMemoryColumn { mcShown, mcName, mcDate, mcCalibration, mcMarker1, mcMarker2, mcCount };

QString MemorySignedReadout(double Value, int Decimals) {
    const QString text = QString::fromStdString(orvi::FormatReadout(Value, Decimals));
    return Value > 0.0 ? QStringLiteral("+") + text : text;
}

} // namespace

TMemoriesView::TMemoriesView(TSession& Session, const TDialogs& Dialogs, QWidget* Parent)
    : TSessionView(Session, Parent), FDialogs(Dialogs), tblMemories(new QTableWidget(0, mcCount, this)),
      cbMemoriesAtMarkers(new QCheckBox(QStringLiteral("Values at the &markers"), this)),
      cbMemoryDifference(new QComboBox(this)), lblMemoryDifference(NewPlainLabel(this)),
      btnMemoryOpen(new QPushButton(QStringLiteral("&Open…"), this)),
      btnMemorySave(new QPushButton(QStringLiteral("&Save…"), this)),
      btnMemoryRemove(new QPushButton(QStringLiteral("&Remove"), this)),
      pnlMemoryDifference(new TPanelPlus(this)) {
    setObjectName("MemoriesView");
    setWindowTitle(QStringLiteral("Memories"));
    tblMemories->setObjectName("tblMemories");
    cbMemoriesAtMarkers->setObjectName("cbMemoriesAtMarkers");
    cbMemoryDifference->setObjectName("cbMemoryDifference");
    lblMemoryDifference->setObjectName("lblMemoryDifference");
    btnMemoryOpen->setObjectName("btnMemoryOpen");
    btnMemorySave->setObjectName("btnMemorySave");
    btnMemoryRemove->setObjectName("btnMemoryRemove");
    tblMemories->setHorizontalHeaderLabels({QStringLiteral("Shown"), QStringLiteral("Name"),
                                            QStringLiteral("Date"), QStringLiteral("Calibration"),
                                            QStringLiteral("At marker 1"), QStringLiteral("At marker 2")});
    tblMemories->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMemories->setSelectionMode(QAbstractItemView::SingleSelection);
    tblMemories->horizontalHeader()->setStretchLastSection(true);
    cbMemoryDifference->addItem(QStringLiteral("No difference"));
    for (int s = 0; s < orvi::kMaxMemories; ++s)
        cbMemoryDifference->addItem(QStringLiteral("Live \u2212 M%1").arg(s + 1));
    lblMemoryDifference->setWordWrap(true);
    pnlMemoryDifference->setObjectName("pnlMemoryDifference");
    pnlMemoryDifference->setMinimumHeight(110);
    pnlMemoryDifference->SetPicture(&FDifference);
    pnlMemoryDifference->OnResize = [this] { DrawDifference(); };
    pnlMemoryDifference->hide();

    auto* options = new QHBoxLayout;
    options->addWidget(cbMemoriesAtMarkers);
    options->addWidget(cbMemoryDifference);
    options->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnMemoryOpen, btnMemorySave, btnMemoryRemove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(tblMemories, 1);
    layout->addLayout(options);
    layout->addWidget(lblMemoryDifference);
    layout->addWidget(pnlMemoryDifference, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    connect(tblMemories, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* Item) { ItemChanged(Item); });
    connect(cbMemoriesAtMarkers, &QCheckBox::toggled, this, [this] { Fill(); });
    connect(cbMemoryDifference, &QComboBox::currentIndexChanged, this, [this] { ShowDifference(); });
    connect(btnMemoryOpen, &QPushButton::clicked, this, [this] {
        const QString path =
            FDialogs.AskOpenFileName(QStringLiteral("Open as memory"), TDialogs::kSavedSweepFilter);
        if (!path.isEmpty()) OpenFile(path);
    });
    connect(btnMemorySave, &QPushButton::clicked, this, [this] {
        const int slot = SelectedSlot();
        if (slot < 0) {
            emit Refused(QStringLiteral("Choose the memory to save in the list first."));
            return;
        }
        const QString path = FDialogs.AskSaveFileName(
            QStringLiteral("Save memory"), this->Session().Memories().At(slot)->Name + QStringLiteral(".s1p"),
            TDialogs::kSavedSweepFilter);
        if (path.isEmpty()) return;
        if (const QString error = this->Session().Memories().SaveTo(slot, path); !error.isEmpty())
            emit Refused(error);
    });
    connect(btnMemoryRemove, &QPushButton::clicked, this, [this] {
        if (const int slot = SelectedSlot(); slot >= 0) this->Session().Memories().Remove(slot);
    });
    Fill();
}

void TMemoriesView::OpenFile(const QString& Path) {
    const TMemories::TOutcome outcome = Session().Memories().Open(Path);
    if (!outcome.Error.isEmpty()) emit Refused(outcome.Error);
    if (!outcome.Warning.isEmpty()) FDialogs.Warning(outcome.Warning);
}

void TMemoriesView::SessionChanged(TSession::TChanges What) {
    if (What & (TSession::chMemories | TSession::chReference | TSession::chPoints | TSession::chMarkers))
        Fill();
}

int TMemoriesView::SelectedSlot() const {
    const QList<QTableWidgetItem*> items = tblMemories->selectedItems();
    return items.isEmpty() ? -1
                           : tblMemories->item(items.front()->row(), mcShown)->data(Qt::UserRole).toInt();
}

void TMemoriesView::Fill() {
    FFilling = true;
    const TMemories& memories = Session().Memories();
    const TMarkerSet& markers = Session().Markers();
    std::vector<int> held;
    for (int s = 0; s < orvi::kMaxMemories; ++s)
        if (memories.At(s)) held.push_back(s);
    // The rows are rebuilt only when the memories are others: a name being edited keeps its editor.
    bool same = tblMemories->rowCount() == static_cast<int>(held.size());
    for (int row = 0; same && row < tblMemories->rowCount(); ++row)
        same = tblMemories->item(row, mcShown)->data(Qt::UserRole).toInt() == held[static_cast<size_t>(row)];
    if (!same) {
        tblMemories->setRowCount(0);
        tblMemories->setRowCount(static_cast<int>(held.size()));
        for (int row = 0; row < static_cast<int>(held.size()); ++row)
            for (int c = 0; c < mcCount; ++c) {
                auto* item = new QTableWidgetItem;
                item->setFlags(c == mcShown
                                   ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                               : c == mcName ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                tblMemories->setItem(row, c, item);
            }
    }
    for (int row = 0; row < static_cast<int>(held.size()); ++row) {
        const int s = held[static_cast<size_t>(row)];
        const TMemories::TMemory& m = *memories.At(s);
        QTableWidgetItem* shown = tblMemories->item(row, mcShown);
        shown->setText(QStringLiteral("M%1").arg(s + 1));
        shown->setCheckState(m.Shown ? Qt::Checked : Qt::Unchecked);
        shown->setData(Qt::UserRole, s);
        shown->setData(Qt::DecorationRole, ToQColor(m.Rgb));
        // Set only when it differs: an editor open on it keeps what is being typed.
        if (tblMemories->item(row, mcName)->text() != m.Name) tblMemories->item(row, mcName)->setText(m.Name);
        tblMemories->item(row, mcDate)
            ->setText(m.Date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        tblMemories->item(row, mcCalibration)
            ->setText(m.Calibration.isEmpty() ? QStringLiteral("none in use") : m.Calibration);
        for (int which : {1, 2}) {
            const orvi::TMarkerPos& pos = markers.Marker(which);
            tblMemories->item(row, which == 1 ? mcMarker1 : mcMarker2)
                ->setText(pos.Index < 0 ? QString::fromUtf8(orvi::kNoReadingText)
                                        : memories.TextAt(s, pos.FreqMHz));
        }
    }
    tblMemories->setColumnHidden(mcMarker1, !cbMemoriesAtMarkers->isChecked());
    tblMemories->setColumnHidden(mcMarker2, !cbMemoriesAtMarkers->isChecked());
    tblMemories->resizeColumnsToContents();
    btnMemoryOpen->setEnabled(memories.FreeSlot() >= 0);
    FFilling = false;
    ShowDifference();
}

void TMemoriesView::ItemChanged(QTableWidgetItem* Item) {
    if (FFilling) return;
    const int slot = tblMemories->item(Item->row(), mcShown)->data(Qt::UserRole).toInt();
    TMemories& memories = Session().Memories();
    if (Item->column() == mcShown) {
        memories.SetShown(slot, Item->checkState() == Qt::Checked);
    } else if (Item->column() == mcName) {
        const QString refused = memories.Rename(slot, Item->text());
        if (!refused.isEmpty()) {
            emit Refused(refused);
            Fill();
        }
    }
}

QString TMemoriesView::DifferenceText() const {
    const int slot = cbMemoryDifference->currentIndex() - 1;
    if (slot < 0) return {};
    const TMemories& memories = Session().Memories();
    if (!memories.At(slot)) return QStringLiteral("Memory %1 is empty.").arg(slot + 1);
    const TVNAList& points = Session().Measurement().Points();
    QStringList parts;
    for (int which : {1, 2}) {
        const int32_t index = Session().Markers().Index(which);
        if (index < 0 || index >= points.Count()) continue;
        const std::optional<TMemories::TDifference> d = memories.DifferenceAt(slot, *points.Get(index));
        parts << (d ? QStringLiteral("at marker %1: SWR %2, R.L. %3 dB")
                          .arg(which)
                          .arg(MemorySignedReadout(d->SWR, 2), MemorySignedReadout(d->RL, 2))
                    : QStringLiteral("at marker %1: the memory does not reach it").arg(which));
    }
    if (parts.isEmpty())
        return QStringLiteral("Live \u2212 M%1: place a marker to read the difference.").arg(slot + 1);
    return QStringLiteral("Live \u2212 M%1 ").arg(slot + 1) + parts.join(QStringLiteral("; "));
}

void TMemoriesView::ShowDifference() {
    lblMemoryDifference->setText(DifferenceText());
    pnlMemoryDifference->setVisible(cbMemoryDifference->currentIndex() > 0);
    DrawDifference();
}

void TMemoriesView::DrawDifference() {
    const int slot = cbMemoryDifference->currentIndex() - 1;
    const TMemories& memories = Session().Memories();
    const TVNAList& points = Session().Measurement().Points();
    if (slot < 0 || !memories.At(slot) || !Session().Measurement().DataAvailable() || points.Count() < 2) {
        FDifference = QImage();
        pnlMemoryDifference->update();
        return;
    }
    const QSize size = pnlMemoryDifference->size();
    const qreal ratio = pnlMemoryDifference->devicePixelRatio();
    FDifference = QImage(size * ratio, QImage::Format_RGB32);
    FDifference.setDevicePixelRatio(ratio);
    FDifference.fill(ToQRgb(TPlotRenderer::kBackgroundColor));
    std::vector<std::optional<TMemories::TDifference>> d(static_cast<size_t>(points.Count()));
    double swrMax = 0.0;
    double rlMax = 0.0;
    for (int32_t i = 0; i < points.Count(); ++i) {
        d[static_cast<size_t>(i)] = memories.DifferenceAt(slot, *points.Get(i));
        const auto& v = d[static_cast<size_t>(i)];
        if (v && std::isfinite(v->SWR)) swrMax = std::max(swrMax, std::abs(v->SWR));
        if (v && std::isfinite(v->RL)) rlMax = std::max(rlMax, std::abs(v->RL));
    }
    QPainter p(&FDifference);
    const int mid = size.height() / 2;
    const int half = std::max(1, mid - 14);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, mid, size.width(), mid);
    p.setPen(ToQColor(TPlotRenderer::kSWRColor));
    p.drawText(4, 12, QStringLiteral("ΔSWR ±%1").arg(QString::fromStdString(orvi::FormatReadout(swrMax, 2))));
    p.setPen(ToQColor(TPlotRenderer::kRLColor));
    p.drawText(size.width() / 2, 12,
               QStringLiteral("ΔR.L. ±%1 dB").arg(QString::fromStdString(orvi::FormatReadout(rlMax, 2))));
    // Each over its own range, so that both show whatever their size.
    const auto curve = [&](double TMemories::TDifference::*Field, double Max, TGraphicsColor Colour) {
        p.setPen(QPen(ToQColor(Colour), 1.5));
        std::optional<QPointF> last;
        for (int32_t i = 0; i < points.Count(); ++i) {
            const auto& v = d[static_cast<size_t>(i)];
            if (!v || !std::isfinite((*v).*Field)) {
                last.reset();
                continue;
            }
            const QPointF at(static_cast<double>(i) * (size.width() - 1) / (points.Count() - 1),
                             mid - (Max > 0.0 ? (*v).*Field / Max : 0.0) * half);
            if (last) p.drawLine(*last, at);
            last = at;
        }
    };
    curve(&TMemories::TDifference::SWR, swrMax, TPlotRenderer::kSWRColor);
    curve(&TMemories::TDifference::RL, rlMax, TPlotRenderer::kRLColor);
    p.end();
    pnlMemoryDifference->update();
}
