#include "program.h"

#include "command_line.h"
#include "error_box.h"
#include "first_paint.h"
#include "main_window.h"
#include "message_filter.h"
#include "pictures.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// --help, --version and mistakes are answered on the terminal; -1 means "go on and run".
int answerOnTerminal(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::Run: return -1;
    case CommandLine::Action::Help: std::fputs(qPrintable(HelpText()), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(qPrintable(VersionText()), stdout); return 0;
    case CommandLine::Action::Usage: break;
    }
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", qPrintable(line.problem));
    return 2;
}

} // namespace

int RunVelmora(int argc, char **argv, PhotoLoader loader)
{
    // Before QApplication, which needs a display: --help, --version and a mistake must not.
    const CommandLine early = ReadCommandLine(WithoutQtOptions(argumentsOf(argc, argv)));
    if (const int code = answerOnTerminal(early); code >= 0)
        return code;

    InstallMessageFilter();
    QApplication app(argc, argv);
    // Qt has taken out what it knows, which may be less than the list above (-display off X).
    const CommandLine line = ReadCommandLine(QCoreApplication::arguments().mid(1));
    if (const int code = answerOnTerminal(line); code >= 0)
        return code;
    SetUpPhotoReaders();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.velmora.Velmora"));

    TForm1 form(ReadLocaleSeparators(), std::move(loader));
    form.setObjectName(QStringLiteral("Form1"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(StartPosition(screen->geometry(), form.size()));
    // The icon (~170 KB of pixels for the window manager) and a photo named at start wait for the
    // first paint; a failed photo's box then stands over the drawn window, icon and all.
    AfterFirstPaint(form, Guarded([&form, fileName = line.fileName] {
        QApplication::setWindowIcon(ProgramIcon());
        if (!fileName.isEmpty())
            form.LoadPhotoLater(fileName);
    }));
    form.show();
    app.exec();
    // A reader still at work may use Qt and its own libraries, which returning would tear down.
    if (!JoinLoadThreads()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

} // namespace velmora
