// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliserve.h"

#include "clirun.h"
#include "clisweep.h"
#include "scpiserver.h"
#include "session/session.h"
#include "session/settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <exception>
#ifndef _WIN32
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* kServeOption = "serve";
constexpr const char* kNoWindowOption = "no-window";
constexpr const char* kFolderOption = "serve-folder";

#ifndef _WIN32
// The signal's end of a socket pair: the handler only writes a byte, the event loop reads it.
int gSignalSocket[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalSocket[0], &byte, 1);
}
#endif

} // namespace

void AddServeOptions(QCommandLineParser& Parser) {
    Parser.addOption(QCommandLineOption(
        QString::fromLatin1(kServeOption),
        QStringLiteral("Serve remote control (SCPI over TCP) at PORT on ADDRESS, 127.0.0.1 unless given; "
                       "another address lets every host that reaches it drive the instrument."),
        QStringLiteral("[ADDRESS:]PORT")));
    Parser.addOption(QCommandLineOption(
        QString::fromLatin1(kNoWindowOption),
        QStringLiteral("With --serve: no window and no display; runs until SIGTERM or SIGINT.")));
    Parser.addOption(QCommandLineOption(QString::fromLatin1(kFolderOption),
                                        QStringLiteral("With --serve: the one folder :MMEMory reads and "
                                                       "writes files in; with the window, File > Export "
                                                       "sweep's folder when not given."),
                                        QStringLiteral("DIR")));
}

std::string LoneServeOptionText(const QCommandLineParser& Parser) {
    if (Parser.isSet(QString::fromLatin1(kServeOption))) return {};
    for (const char* name : {kNoWindowOption, kFolderOption})
        if (Parser.isSet(QString::fromLatin1(name))) return "--" + std::string(name) + " goes with --serve";
    return {};
}

bool IsServeWithoutWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (IsLongOption(argv[i], kNoWindowOption)) return true;
    return false;
}

QString ServeFolder(const QCommandLineParser& Parser, std::string& Refusal) {
    if (!Parser.isSet(QString::fromLatin1(kFolderOption))) return {};
    const QString given = Parser.value(QString::fromLatin1(kFolderOption));
    const QFileInfo info(given);
    if (given.isEmpty() || !info.isDir()) {
        Refusal = "--serve-folder " + given.toStdString() + ": no such folder";
        return {};
    }
    return info.canonicalFilePath();
}

int RunServerWithoutWindow(int argc, char* argv[], const TDemoStarter& StartDemo) {
    using clisweep::Fail;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The instrument's serial device."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Serve the simulated instrument."));
    parser.addOption(port);
    parser.addOption(demo);
    AddServeOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(clisweep::kExitUsage, parser.errorText().toStdString());
    if (!parser.isSet(QString::fromLatin1(kServeOption)))
        return Fail(clisweep::kExitUsage, "--no-window goes with --serve [ADDRESS:]PORT");
    if (!parser.positionalArguments().isEmpty())
        return Fail(clisweep::kExitUsage,
                    "--serve --no-window shows no saved sweep: :MMEMory:LOAD opens one");
    const bool useDemo = parser.isSet(demo);
    if (useDemo && parser.isSet(port))
        return Fail(clisweep::kExitUsage, "--demo and --port name two instruments: give one");
    if (!useDemo && parser.value(port).isEmpty())
        return Fail(clisweep::kExitUsage, "--serve needs the instrument's port: --port PATH, or --demo");
    if (useDemo && !StartDemo) return Fail(clisweep::kExitUsage, "this build has no simulated instrument");
    std::string refusal;
    const QString folder = ServeFolder(parser, refusal);
    if (!refusal.empty()) return Fail(clisweep::kExitUsage, refusal);

    TSettingsStore store(TSettingsStore::UserFile());
    const orvi::TPreferences prefs = store.Load();
    for (const QString& problem : {store.FileProblem(), store.IgnoredText()})
        for (const QString& line : problem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            clisweep::Say(line.toStdString());
    std::string instrument = parser.value(port).toStdString();
    if (useDemo) {
        try {
            instrument = StartDemo(std::nullopt);
        } catch (const std::exception& e) {
            return Fail(clisweep::kExitPort,
                        std::string("The simulated instrument cannot be started: ") + e.what());
        }
    }

    TSession session(prefs, QString());
    TServeHooks hooks;
    hooks.StartRun = [&]() -> std::string {
        return session.Start({instrument, -1, instrument}) ? std::string() : std::string("a run is going");
    };
    hooks.Folder = [folder] { return folder; };
    TScpiServer server(session, hooks);
    const std::string listen = parser.value(QString::fromLatin1(kServeOption)).toStdString();
    if (const std::string failure = server.Listen(listen); !failure.empty())
        return Fail(clisweep::kExitUsage, "--serve " + listen + ": " + failure);

#ifndef _WIN32
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalSocket) != 0)
        return Fail(clisweep::kExitUsage, std::string("Cannot watch for signals: ") + std::strerror(errno));
    QSocketNotifier notifier(gSignalSocket[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalSocket[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif
    std::printf("orvivna: %s\n", server.StateText().toStdString().c_str());
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    server.Close();
    session.Stop();
    std::printf("orvivna: stopped serving\n");
    return code;
}
