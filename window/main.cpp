// Velmora: how large a digital photo comes out on paper.
#include "main_window.h"
#include "photo_loading.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    velmora::SetUpPhotoReaders();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/icon.png")));

    TForm1 form;
    form.setObjectName(QStringLiteral("Form1"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(StartPosition(screen->geometry(), form.size()));
    form.show();
    app.exec();
    return 0;
}
