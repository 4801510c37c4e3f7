#include "clisweep.h"
#include "firstpaint.h"
#include "mainform.h"
#include "settingsstore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>
#include <memory>
#ifdef ORVI_HAVE_SIM
#include "sim/simulator.h"
#endif

int main(int argc, char* argv[]) {
    // A sweep for a script needs no display: it runs before any GUI exists.
    if (IsCommandLineSweep(argc, argv)) return RunCommandLineSweep(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvi Quandrel"));
    QApplication::setApplicationVersion(QStringLiteral(ORVI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Orvi VNA: sweeps a one-port antenna analyser on a serial port."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Show the version and exit."));
    parser.addOption(versionOption);
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral(
            "Add a serial device that the system does not list (may be repeated); it is preselected."),
        QStringLiteral("PATH"));
    parser.addOption(portOption);
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Start a simulated instrument and list it as \"Demo (sim)\"."));
    parser.addOption(demoOption);
    AddCommandLineSweepOptions(parser);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "orvivna: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("orvivna %s\n", ORVI_VERSION);
        return 0;
    }

    for (const char* name : {"start", "end", "steps", "clock", "cal"})
        if (parser.isSet(QString::fromLatin1(name))) {
            std::fprintf(stderr, "orvivna: --%s goes with --export\n", name);
            return 2;
        }

    TStartOptions options;
    options.SettingsFile = TSettingsStore::UserFile().toStdString();
    for (const QString& path : parser.values(portOption))
        options.ExtraPorts.push_back(path.toStdString());

#ifdef ORVI_HAVE_SIM
    // The demo instrument: a resonant antenna at the real line rate, on a pseudo-terminal of its own.
    std::unique_ptr<orvi::sim::TSimulator> demo;
    if (parser.isSet(demoOption)) {
        orvi::sim::TSimOptions simOptions;
        simOptions.Model = orvi::sim::TLoadModel::Resonant;
        demo = std::make_unique<orvi::sim::TSimulator>(simOptions);
        try {
            demo->Start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvivna: cannot start the simulated instrument: %s\n", e.what());
            return 1;
        }
        options.DemoPort = demo->SlavePath();
    }
#else
    if (parser.isSet(demoOption)) {
        std::fprintf(stderr, "orvivna: this build has no simulated instrument\n");
        return 1;
    }
#endif

    // The window installs the dispatcher that runs the serial port's events on this thread.
    TMainForm MainForm(options);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        MainForm.move(area.center() - QPoint(MainForm.width() / 2, MainForm.height() / 2));
    }
    ReportFirstPaint(MainForm.findChild<QWidget*>(QStringLiteral("Panel")));
    MainForm.show();
    return QApplication::exec();
}
