// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// shows one empty dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.resize(640, 480);
    dialog.show();
    return application.exec();
}
