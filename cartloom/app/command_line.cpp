#include "cartloom/app/command_line.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

namespace {

// The window's caption, which names the version users see.
constexpr char kVersion[] = "CARTLOOM Version 1.2";

// The options QGuiApplication and QApplication take for themselves, read with one dash or two.
// They are accepted here and left in place for the toolkit; hidden from the help, which is
// about this program.
struct ToolkitOption {
    const char* name;
    bool takes_value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},      {"qmljsdebugger", true},      {"qwindowgeometry", true},
    {"qwindowicon", true}, {"qwindowtitle", true},       {"session", true},
    {"display", true},     {"geometry", true},           {"style", true},
    {"stylesheet", true},  {"reverse", false},           {"widgetcount", false},
};

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

std::optional<int> ReadCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    // "-platform" is one word, as the toolkit reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Writes, verifies and backs up flash cartridges through a flash linker on the parallel\n"
        "port, in one window. Started without options it opens the window; files are chosen\n"
        "there. The toolkit's own options (-platform, -style, -display ...) are passed on.\n"
        "CARTDAT may name a DAT file (Logiqx XML) to look each verified game image up in."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    for (const ToolkitOption& t : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(t.name), QString(),
                                  t.takes_value ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        Print(stderr,
              QStringLiteral("cartloom: %1 See cartloom --help.\n").arg(parser.errorText()));
        return 1;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("cartloom: unexpected argument '%1': the window asks for "
                                     "its files. See cartloom --help.\n")
                          .arg(parser.positionalArguments().constFirst()));
        return 1;
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("cartloom"));
        Print(stdout, text);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QString::fromLatin1(kVersion) + QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}
