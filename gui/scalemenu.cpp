// SPDX-License-Identifier: GPL-3.0-or-later
#include "scalemenu.h"

#include "core/numtext.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <span>

void FillScaleMenu(QMenu& Menu, TScaleChoice Now, const std::function<TScaleChoice()>& Fit,
                   const std::function<void(TScaleChoice)>& Chosen) {
    Menu.clear();
    const auto tops = [&](const QString& Title, const char* Name, std::span<const double> Tops,
                          double Current, const QString& Unit, double TScaleChoice::*Field) {
        Menu.addSection(Title);
        auto* group = new QActionGroup(&Menu);
        for (const double top : Tops) {
            const QString text = QString::fromStdString(orvi::FormatShortest(top));
            QAction* a = Menu.addAction(text + Unit);
            a->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(Name), text));
            a->setCheckable(true);
            a->setChecked(top == Current);
            group->addAction(a);
            QObject::connect(a, &QAction::triggered, &Menu, [Now, Chosen, Field, top] {
                TScaleChoice choice = Now;
                choice.*Field = top;
                Chosen(choice);
            });
        }
    };
    tops(QStringLiteral("SWR scale, top"), "actSwrTop", orvi::kSwrTops, Now.SwrTop, QString(),
         &TScaleChoice::SwrTop);
    tops(QStringLiteral("Z-X-R scale, full scale"), "actImpedanceTop", orvi::kImpedanceTops, Now.ImpedanceTop,
         QStringLiteral(" \u03A9"), &TScaleChoice::ImpedanceTop);
    Menu.addSeparator();
    QAction* fit = Menu.addAction(QStringLiteral("&Autoscale"), &Menu, [Fit, Chosen] { Chosen(Fit()); });
    fit->setObjectName(QStringLiteral("actAutoscale"));
    Menu.addAction(QStringLiteral("&Default scales"), &Menu, [Chosen] { Chosen(TScaleChoice{}); })
        ->setObjectName(QStringLiteral("actDefaultScales"));
}
