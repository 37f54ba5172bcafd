// Velmora: how large a digital photo comes out on paper.
#include "command_line.h"
#include "error_box.h"
#include "first_paint.h"
#include "main_window.h"
#include "message_filter.h"
#include "photo_loading.h"
#include "pictures.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// --help, --version and mistakes are answered on the terminal; -1 means "go on and run".
int answerOnTerminal(const velmora::CommandLine &line)
{
    switch (line.action) {
    case velmora::CommandLine::Action::Run: return -1;
    case velmora::CommandLine::Action::Help: std::fputs(qPrintable(velmora::HelpText()), stdout); return 0;
    case velmora::CommandLine::Action::Version: std::fputs(qPrintable(velmora::VersionText()), stdout); return 0;
    case velmora::CommandLine::Action::Usage: break;
    }
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", qPrintable(line.problem));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Before QApplication, which needs a display: --help, --version and a mistake must not.
    const velmora::CommandLine early = velmora::ReadCommandLine(velmora::WithoutQtOptions(argumentsOf(argc, argv)));
    if (const int code = answerOnTerminal(early); code >= 0)
        return code;

    velmora::InstallMessageFilter();
    QApplication app(argc, argv);
    // Qt has taken out what it knows, which may be less than the list above (-display off X).
    const velmora::CommandLine line = velmora::ReadCommandLine(QCoreApplication::arguments().mid(1));
    if (const int code = answerOnTerminal(line); code >= 0)
        return code;
    velmora::SetUpPhotoReaders();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.velmora.Velmora"));

    TForm1 form;
    form.setObjectName(QStringLiteral("Form1"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(StartPosition(screen->geometry(), form.size()));
    // The icon (~170 KB of pixels for the window manager) and a photo named at start wait for the
    // first paint; a failed photo's box then stands over the drawn window, icon and all.
    velmora::AfterFirstPaint(form, velmora::Guarded([&form, fileName = line.fileName] {
        QApplication::setWindowIcon(velmora::ProgramIcon());
        if (!fileName.isEmpty())
            form.LoadPhotoLater(fileName);
    }));
    form.show();
    app.exec();
    return 0;
}
