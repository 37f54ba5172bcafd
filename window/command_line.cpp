#include "command_line.h"

namespace velmora {

namespace {

CommandLine usage(const QString &problem)
{
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.problem = problem;
    return line;
}

// --help and --version answer even beside a mistake, as people type them to find out more.
bool asksFor(const QStringList &arguments, std::initializer_list<const char *> names)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        for (const char *name : names)
            if (argument == QLatin1String(name))
                return true;
    }
    return false;
}

} // namespace

CommandLine ReadCommandLine(const QStringList &arguments)
{
    CommandLine line;
    if (asksFor(arguments, {"-h", "--help"})) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (asksFor(arguments, {"--version"})) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    bool options = true;
    for (const QString &argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            return usage(QStringLiteral("unknown option ") + argument);
        } else if (!line.fileName.isEmpty()) {
            return usage(QStringLiteral("one photo at a time: ") + argument);
        } else {
            line.fileName = argument;
        }
    }
    return line;
}

QString VersionText() { return QStringLiteral("velmora " VELMORA_VERSION "\n"); }

QString HelpText()
{
    return QStringLiteral("Usage: velmora [FILE]\n"
                          "Shows how large a photo comes out on paper; FILE, if given, is loaded at start.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the version and exit\n");
}

} // namespace velmora
