/*
 * Turns the argument list into a CommandLine, stopping at the first mistake and keeping its
 * wording for the caller to show. WithoutQtOptions can be run first, so that Qt's own switches
 * don't reach ReadCommandLine and come back as unknown options. Nothing here keeps state, prints
 * or exits; the functions work on plain string lists and need no application object.
 */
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
    // Matches whole arguments only and stops at "--", so {"--", "--help"} names a file called
    // --help instead of asking for help.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        for (const char *name : names)
            if (argument == QLatin1String(name))
                return true;
    }
    return false;
}

// Qt 6's own options, as QGuiApplication, QApplication and the xcb platform take them out.
const char *const kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowtitle", "qwindowicon", "session",
                                           "style", "stylesheet", "geometry", "title", "icon",
                                           "display", "name", "visual"};
const char *const kQtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "qdevel"};
const char *const kQtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

// Taking the array by reference lets N be deduced, so a name added to a table needs no count
// changed elsewhere.
template <std::size_t N>
bool isOneOf(const QString &name, const char *const (&names)[N])
{
    for (const char *candidate : names)
        if (name == QLatin1String(candidate))
            return true;
    return false;
}

template <std::size_t N>
bool startsWithOneOf(const QString &name, const char *const (&prefixes)[N])
{
    for (const char *prefix : prefixes)
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

// Walks by index because an option may swallow the argument after it. An option with its value
// missing at the end of the list just moves the index past the size, which ends the loop.
QStringList WithoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Qt reads "-name" and "--name" alike.
        const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2 : argument.startsWith('-') ? 1 : 0;
        // For a bare "-" or "--" the name is empty and matches no table, so both are kept for
        // ReadCommandLine.
        const QString name = argument.mid(dashes);
        if (dashes > 0 && isOneOf(name, kQtOptionsWithValue))
            ++i; // and its value
        else if (dashes == 0 || !(isOneOf(name, kQtFlags) || startsWithOneOf(name, kQtOptionsWithEquals)))
            kept << argument;
    }
    return kept;
}

// Looks for help, then for the version, over the whole list before parsing, so {"--version", "-h"}
// gives Help. The loop then takes arguments in order, and the first mistake decides the message:
// {"a", "b", "-x"} complains about "b".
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
        // Just the first "--" is a separator; a second one is taken as a file name. A lone "-" is
        // a file name too.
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

// VELMORA_VERSION must be a string literal, as it is joined to its neighbours at compile time.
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
