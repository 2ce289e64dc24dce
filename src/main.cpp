/*
 * Program entry for the Qt front. Command-line options are answered first by a console-only
 * application. Only when none of them ends the program is the QApplication made, the message and
 * dialog services wired to the main window, and the event loop run. The services are made before
 * the window and get it as their parent afterwards, since the window takes them in its
 * constructor.
 */
#include <cstdio>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "main_window/formatter.h"
#include "platform/file_dialog_qt.h"
#include "platform/message_box_qt.h"
#include "platform/text_files.h"
#include "version.h"

namespace {

// The toolkit's own options, which QApplication takes: known here, so that they are not unknown.
void acceptToolkitOptions(QCommandLineParser& parser) {
    // These take a value, so "-display :0" consumes its argument instead of leaving a positional
    // one that would be refused below.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                             "geometry", "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                             "stylesheet", "session", "name", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Flag options, which take no value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// --help, --version and mistakes are answered before any window or display is needed; nothing
// when the window is to open.
std::optional<int> answerCommandLine(int argc, char* argv[]) {
    // A QCoreApplication needs no display, so --help answers on a machine without one. It is
    // destroyed on return, before main makes the QApplication.
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates a comma delimited file from Tormelo job statistics files."));
    // Toolkit options written with one dash, such as -display, parse as long names rather than as
    // a cluster of single letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    acceptToolkitOptions(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "quillet: %s\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        // Exit status 2 for a usage mistake; help and version return 0.
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "quillet: unexpected argument %s\n%s",
                     qPrintable(parser.positionalArguments().first()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quillet %s\n", kVersion);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    ignoreWriteSignals();
    QCoreApplication::setApplicationName(QStringLiteral("quillet"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    if (const auto status = answerCommandLine(argc, argv)) {
        return *status;
    }
    const QApplication application(argc, argv);
    // The desktop entry's name: a desktop finds the window's entry, and its icon, by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet"));

    QtMessageService boxes;
    QtFileDialog dialog;
    Formatter window(boxes, dialog);
    boxes.setParentWidget(&window);
    dialog.setParentWidget(&window);
    window.show();
    return QApplication::exec();
}
