// The floor for the program's notice and the launcher after it: a bare Qt
// message box with the same title and a text as long, then, once it has been
// answered, a bare window of the launcher's size.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息："),
                    QStringLiteral("Lumaqi学习法官网最新优惠信息，最低可享5折优惠！"),
                    QMessageBox::Ok);
    box.exec();
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(675, 509);
    window.show();
    return application.exec();
}
