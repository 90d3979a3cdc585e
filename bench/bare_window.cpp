// The cheapest Qt Widgets window there is, the same size as the launcher: the
// floor the program's own start-up is compared against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(675, 509);
    window.show();
    return application.exec();
}
