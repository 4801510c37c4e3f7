// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotcaption.h"

#include "core/readouts.h"
#include "devicebitmap.h"
#include "plotrenderer.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// The bands' margin, in device-independent pixels.
constexpr int kMargin = 8;

QFont CaptionFont(bool Bold = false) {
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(12);
    font.setBold(Bold);
    return font;
}

} // namespace

TPlotCaption CaptionOf(const TSession& Session, const QString& Title, const QString& When) {
    TPlotCaption caption{Title, When, {}};
    // As the Values frame reads them.
    const TVNAList& points = Session.ShownPoints();
    const auto add = [&](const QString& Name, int32_t Index) {
        if (Index < 0 || Index >= points.Count()) return;
        const orvi::TRowTexts t = orvi::FormatValueRow(*points.Get(Index));
        const auto s = [&](orvi::TValueColumn C) { return QString::fromStdString(t[C]); };
        caption.Lines
            << QStringLiteral(
                   "%1: %2 MHz   SWR %3   R.L. %4 dB   |Z| %5 \u03A9   Rs %6 \u03A9   |Xs| %7 \u03A9")
                   .arg(Name, s(orvi::vcF), s(orvi::vcSWR), s(orvi::vcRL), s(orvi::vcZ), s(orvi::vcRs),
                        s(orvi::vcXs));
    };
    add(QStringLiteral("Lowest SWR"), Session.LowSWRIndex());
    add(QStringLiteral("Marker 1"), Session.Markers().Index(1));
    add(QStringLiteral("Marker 2"), Session.Markers().Index(2));
    return caption;
}

QImage CaptionedPlot(const QImage& Plot, const TPlotCaption& Caption) {
    const qreal ratio = Plot.devicePixelRatio() > 0 ? Plot.devicePixelRatio() : 1.0;
    const QFontMetrics metrics(CaptionFont(true));
    const int line = metrics.height() + 2;
    const int width = qRound(Plot.width() / ratio);
    const int plotHeight = qRound(Plot.height() / ratio);
    const int above = line + 2 * kMargin;
    const int below = static_cast<int>(Caption.Lines.size()) * line + 2 * kMargin;
    QImage image(Plot.width(), Plot.height() + qRound((above + below) * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(ToQRgb(TPlotRenderer::kBackgroundColor));
    QPainter p(&image);
    p.drawImage(QPointF(0, above), Plot);
    p.setPen(Qt::black);
    p.setFont(CaptionFont(true));
    const QRect titleRow(kMargin, kMargin, width - 2 * kMargin, line);
    p.drawText(titleRow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption.Title);
    p.setFont(CaptionFont());
    p.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, Caption.Date);
    for (int i = 0; i < Caption.Lines.size(); ++i)
        p.drawText(QRect(kMargin, above + plotHeight + kMargin + i * line, width - 2 * kMargin, line),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption.Lines[i]);
    p.end();
    image.setText(QStringLiteral("Title"), Caption.Title);
    image.setText(QStringLiteral("Creation Time"), Caption.Date);
    image.setText(QStringLiteral("Description"), Caption.Lines.join(QLatin1Char('\n')));
    return image;
}
