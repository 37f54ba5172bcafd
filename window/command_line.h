// What `velmora` was asked on its command line. Read once before the application object exists
// (so --help and --version answer without a display) and once after Qt has taken its own
// options (-platform, -style, ...) out of the list.
//
//   {}                      -> Run, no file
//   {"photo.jpg"}           -> Run, fileName "photo.jpg"
//   {"--", "-odd.jpg"}      -> Run, fileName "-odd.jpg"  (after "--" nothing is an option)
//   {"--version"}           -> Version        {"-h"} or {"--help"} -> Help (wins over any mistake)
//   {"-x"} or {"a", "b"}    -> Usage, with the mistake in `problem`
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    QString fileName;  // the photo to load at start; empty for none
    QString problem;   // for Usage: what was wrong, e.g. "unknown option -x"
};

// arguments: the command line without the program's own name.
CommandLine ReadCommandLine(const QStringList &arguments);

// The arguments without the options Qt takes for itself (-platform NAME, -style=NAME, -reverse,
// -display NAME, ...; with one dash or two), as QApplication leaves them. Reading this list
// before QApplication exists answers a mistake without a display, and the window's own options
// still pass Qt's.
//   {"-platform", "offscreen", "photo.jpg"} -> {"photo.jpg"}
//   {"--style=fusion", "--bogus"}           -> {"--bogus"}
QStringList WithoutQtOptions(const QStringList &arguments);

// "velmora 1.8.0.0\n"
QString VersionText();
// The usage line and one line of what the program does.
QString HelpText();

} // namespace velmora
