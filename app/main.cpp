// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remoteadapter.h"
#include "cli/cliserve.h"
#include "cli/clisweep.h"
#include "cli/scpiserver.h"
#include "gui/firstpaint.h"
#include "gui/mainform.h"
#include "session/settingsstore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QScreen>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#ifdef ORVI_HAVE_SIM
#include "sim/simulator.h"
#endif

namespace {

// The program's options. Help and version need no display, so they are read before the GUI exists.
struct TOptions {
    QCommandLineParser Parser;
    QCommandLineOption Help;
    QCommandLineOption Version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    QCommandLineOption Port{
        QStringList{QStringLiteral("port")},
        QStringLiteral("Add a serial device that the system does not list (may be repeated); it "
                       "is preselected."),
        QStringLiteral("PATH")};
    QCommandLineOption Reference{
        QStringLiteral("reference"),
        QStringLiteral("Open a saved sweep (CSV or one-port Touchstone) as the reference trace."),
        QStringLiteral("FILE")};
    QCommandLineOption Demo{
        QStringLiteral("demo"),
        QStringLiteral(
            "Preselect the simulated instrument, \"Demo (sim)\"; with --export, --calibrate or --dtf, sweep "
            "it (for --calibrate it holds the standard).")};

    TOptions() : Help(Parser.addHelpOption()) {
        Parser.setApplicationDescription(
            QStringLiteral("Orvi VNA: sweeps a one-port antenna analyser on a serial port."));
        Parser.addOption(Version);
        Parser.addOption(Port);
        Parser.addOption(Demo);
        Parser.addOption(Reference);
        Parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A saved sweep (CSV or one-port Touchstone) to show as the sweep on screen, as "
                           "File > Open sweep does; with --export, written in that file's format instead, "
                           "without a window or an instrument."),
            QStringLiteral("[FILE]"));
        AddCommandLineSweepOptions(Parser);
        AddServeOptions(Parser);
    }
};

// Help, version and options that need no display. Returns an exit code when the program is done.
std::optional<int> EarlyOptions(int argc, char* argv[]) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVI_VERSION));
    TOptions o;
    // Qt's own GUI options (-platform, -style, ...) are unknown here; the full check follows once
    // the GUI has taken them.
    o.Parser.parse(QCoreApplication::arguments());
    if (o.Parser.isSet(o.Help)) {
        std::fputs(qPrintable(o.Parser.helpText()), stdout);
        return 0;
    }
    if (o.Parser.isSet(o.Version)) {
        std::printf("orvivna %s\n", ORVI_VERSION);
        return 0;
    }
    for (const QString& path : o.Parser.values(o.Port))
        if (path.trimmed().isEmpty()) {
            std::fputs("orvivna: --port needs the path of a serial device, e.g. --port /dev/ttyUSB0\n",
                       stderr);
            return 2;
        }
    return std::nullopt;
}

// The simulated instrument of the demo: a resonant antenna at the real line rate, on a pseudo-terminal
// of its own, started the first time it is swept and stopped when the program ends. For --calibrate the
// standard hangs on its port instead.
class TDemo {
public:
    // The window's: starts it (once) and gives its port; empty in a build without the simulator.
    std::function<std::string()> Starter() {
#ifdef ORVI_HAVE_SIM
        return [this] { return Start(orvi::sim::TLoadModel::Resonant); };
#else
        return {};
#endif
    }
    // The command line's: the same, or with the standard on its port.
    TDemoStarter CommandLineStarter() {
#ifdef ORVI_HAVE_SIM
        return [this](std::optional<orvi::TStandard> Standard) {
            return Start(Standard ? ModelOf(*Standard) : orvi::sim::TLoadModel::Resonant);
        };
#else
        return {};
#endif
    }

private:
#ifdef ORVI_HAVE_SIM
    static orvi::sim::TLoadModel ModelOf(orvi::TStandard Standard) {
        switch (Standard) {
        case orvi::TStandard::Open:
            return orvi::sim::TLoadModel::Open;
        case orvi::TStandard::Short:
            return orvi::sim::TLoadModel::Short;
        case orvi::TStandard::Load:
            break;
        }
        return orvi::sim::TLoadModel::Load50;
    }
    std::string Start(orvi::sim::TLoadModel Load) {
        if (!FSim) {
            orvi::sim::TSimOptions simOptions;
            simOptions.Load = Load;
            auto sim = std::make_unique<orvi::sim::TSimulator>(simOptions);
            sim->Start();
            FSim = std::move(sim);
        }
        return FSim->SlavePath();
    }
    std::unique_ptr<orvi::sim::TSimulator> FSim;
#endif
};

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> done = EarlyOptions(argc, argv)) return *done;
    TDemo demo;
    // A sweep for a script needs no display: it runs before any GUI exists.
    if (IsCommandLineSweep(argc, argv)) return RunCommandLineSweep(argc, argv, demo.CommandLineStarter());
    // So does a service: no display at all.
    if (IsServeWithoutWindow(argc, argv))
        return RunServerWithoutWindow(argc, argv, demo.CommandLineStarter());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvi Quandrel"));
    QApplication::setApplicationVersion(QStringLiteral(ORVI_VERSION));

    TOptions o;
    QCommandLineParser& parser = o.Parser;
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "orvivna: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    const QCommandLineOption& portOption = o.Port;
    const QCommandLineOption& demoOption = o.Demo;

    for (const std::string& lone : {LoneSweepOptionText(parser), LoneServeOptionText(parser)})
        if (!lone.empty()) {
            std::fprintf(stderr, "orvivna: %s\n", lone.c_str());
            return 2;
        }
    std::string folderRefusal;
    const QString serveFolder = ServeFolder(parser, folderRefusal);
    if (!folderRefusal.empty()) {
        std::fprintf(stderr, "orvivna: %s\n", folderRefusal.c_str());
        return 2;
    }

    TStartOptions options;
    options.SettingsFile = TSettingsStore::UserFile().toStdString();
    for (const QString& path : parser.values(portOption))
        options.ExtraPorts.push_back(path.toStdString());
    // A file handed over by the desktop (an .s1p opened from the file manager) is shown as the sweep
    // on screen.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fputs("orvivna: give one saved sweep to open\n", stderr);
        return 2;
    }
    options.ReferencePath = parser.value(o.Reference).toStdString();
    if (!files.isEmpty()) options.SweepPath = files.front().toStdString();

    options.StartDemo = demo.Starter();
    options.PreferDemo = parser.isSet(demoOption);
    if (options.PreferDemo && !options.StartDemo) {
        std::fprintf(stderr, "orvivna: this build has no simulated instrument\n");
        return 1;
    }

    // The window; its sweep link starts the sweep thread on Start, which reads its port itself.
    TMainForm MainForm(options);
    // Remote control on the window's session: the window shows what a client does.
    // :MMEMory's folder: the one given, else the one File > Export sweep… proposes.
    TScpiServer server(
        MainForm.Session(),
        {[&MainForm] { return MainForm.StartRun(); },
         [&MainForm, serveFolder] { return serveFolder.isEmpty() ? MainForm.ExportFolder() : serveFolder; }});
    TRemoteAdapter remote(server);
    if (parser.isSet(QStringLiteral("serve"))) {
        const std::string listen = parser.value(QStringLiteral("serve")).toStdString();
        if (const std::string refusal = remote.Serve(listen); !refusal.empty()) {
            std::fprintf(stderr, "orvivna: --serve %s: %s\n", listen.c_str(), refusal.c_str());
            return 2;
        }
    }
    MainForm.SetRemoteControl(&remote);
    MainForm.PlaceOnScreen(QGuiApplication::primaryScreen());
    ReportFirstPaint(MainForm.findChild<QWidget*>(QStringLiteral("Panel")));
    MainForm.show();
    return QApplication::exec();
}
