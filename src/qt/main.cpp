#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "qt/file_dialog.h"
#include "qt/formatter.h"
#include "qt/message_box.h"
#include "system/process_end.h"
#include "system/signal_cleanup.h"
#include "text_files/text_files.h"
#include "version.h"

namespace {

struct ToolkitOption {
    const char* name;
    const char* value;  // none for a switch
    const char* description;
};

// The toolkit's own options, which QApplication takes out of the command line itself.
constexpr std::array kToolkitOptions{
    ToolkitOption{"platform", "name", "The platform plugin: xcb, wayland, offscreen."},
    ToolkitOption{"platformpluginpath", "path", "Where to look for platform plugins."},
    ToolkitOption{"platformtheme", "theme", "The platform theme."},
    ToolkitOption{"plugin", "plugin", "A generic plugin to load, such as an input device's."},
    ToolkitOption{"display", "display", "The X display (xcb)."},
    ToolkitOption{"geometry", "geometry", "The window's size and place (xcb)."},
    ToolkitOption{"qwindowgeometry", "geometry", "The window's size and place."},
    ToolkitOption{"qwindowicon", "icon", "The window's icon."},
    ToolkitOption{"qwindowtitle", "title", "The window's title."},
    ToolkitOption{"style", "style", "The widget style, such as Fusion."},
    ToolkitOption{"stylesheet", "file", "A style sheet for the widgets."},
    ToolkitOption{"session", "session", "The session to restore."},
    ToolkitOption{"name", "name", "The application's resource name (xcb)."},
    ToolkitOption{"title", "title", "The application's title (xcb)."},
    ToolkitOption{"reverse", nullptr, "Lays the window out right to left."},
    ToolkitOption{"widgetcount", nullptr, "Prints how many widgets were left at the end."},
    ToolkitOption{"nograb", nullptr, "Never grabs the mouse or the keyboard."},
    ToolkitOption{"dograb", nullptr, "Grabs even under a debugger (xcb)."},
    ToolkitOption{"sync", nullptr, "Runs the X connection synchronously (xcb)."},
};

constexpr const char* kSpellingNote =
    "\nThe toolkit's options take their value as the next argument: -platform offscreen.\n";

enum class ToolkitHelp { Hidden, Listed };

// Ours and the toolkit's: the toolkit's are known so that they are not unknown, and listed only
// by --help-all.
void addOptions(QCommandLineParser& parser, ToolkitHelp help) {
    parser.setApplicationDescription(
        QStringLiteral("Opens a window that turns Tormelo job statistics files into one comma "
                       "delimited file.\nquillet-convert does the same from the command line."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const ToolkitOption& known : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(known.name),
                                  QString::fromLatin1(known.description));
        if (known.value != nullptr) {
            option.setValueName(QString::fromLatin1(known.value));
        }
        if (help == ToolkitHelp::Hidden) {
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        }
        parser.addOption(option);
    }
}

// The parser would take "-platform=offscreen", which the toolkit passes over and then starts
// without the plugin asked for: that spelling is refused, so that what is accepted is what runs.
std::optional<QString> joinedToolkitValue(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--")) {
            break;
        }
        for (const ToolkitOption& known : kToolkitOptions) {
            const QString joined = QString::fromLatin1(known.name) + '=';
            if (known.value != nullptr &&
                (argument.startsWith('-' + joined) || argument.startsWith("--" + joined))) {
                return argument;
            }
        }
    }
    return std::nullopt;
}

int usageError(const QString& what, const QCommandLineParser& parser) {
    std::fprintf(stderr, "quillet: %s\n%s", qPrintable(what), qPrintable(parser.helpText()));
    return 2;
}

// 0 once the text is on standard output, 1 with the reason on standard error when it is not.
int printed(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quillet: cannot write to standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    return 0;
}

constexpr const char* kNoDisplay =
    "quillet: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "run it with -platform offscreen, or convert with quillet-convert, which needs none\n";
constexpr const char* kDisplayRefused =
    "quillet: cannot open the window: Qt could not use the display (see above); run it with "
    "-platform offscreen, or convert with quillet-convert, which needs none\n";

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt ends a start without a usable display in an abort and a hint to reinstall: this says what
// is missing and the ways on, and ends with status 1. Qt's own warnings before it stay.
QtMessageHandler qtHandler = nullptr;
void startingMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kDisplayRefused, stderr);
        std::_Exit(1);
    }
    qtHandler(type, context, text);
}

// --help, --help-all, --version and mistakes are answered before any window or display is
// needed, and so is a start with nothing to show the window on; nothing when it is to open.
std::optional<int> answerCommandLine(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    addOptions(parser, ToolkitHelp::Hidden);
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText(), parser);
    }
    if (const auto joined = joinedToolkitValue(QCoreApplication::arguments())) {
        QString spaced = *joined;
        spaced.replace(spaced.indexOf('='), 1, ' ');
        return usageError(QStringLiteral("the toolkit does not read %1; write %2")
                              .arg(*joined, spaced.startsWith("--") ? spaced.mid(1) : spaced),
                          parser);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError("unexpected argument " + parser.positionalArguments().first(), parser);
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser listing;
        addOptions(listing, ToolkitHelp::Listed);
        return printed(listing.helpText() + QString::fromLatin1(kSpellingNote));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        return printed(parser.helpText());
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return printed(QStringLiteral("quillet (Quillet) %1\n%2\n%3")
                           .arg(QString::fromLatin1(kVersion), QString::fromUtf8(kCopyright),
                                QString::fromUtf8(kLicenceNotice)));
    }
    if (!parser.isSet(QStringLiteral("platform")) && !isSet("QT_QPA_PLATFORM") &&
        !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    return std::nullopt;
}

int runWindow(int argc, char* argv[]) {
    ignoreWriteSignals();
    signal_cleanup::install();
    QCoreApplication::setApplicationName(QStringLiteral("quillet"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    if (const auto status = answerCommandLine(argc, argv)) {
        return *status;
    }
    qtHandler = qInstallMessageHandler(startingMessage);
    const QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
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

}  // namespace

int main(int argc, char* argv[]) {
    return process_end::runApart(argc, argv, runWindow, "quillet");
}
