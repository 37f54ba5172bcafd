// The yardstick of bench/first_paint.py: the least a Qt Widgets program does to show a window,
// one label in it.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Velmora"));
    label.show();
    return app.exec();
}
