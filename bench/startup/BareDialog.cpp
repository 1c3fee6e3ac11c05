// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// shows one empty dialog and says so.
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

class AnnouncingDialog : public QDialog
{
protected:
    // Announced once the first paint pass is done, as the program does.
    void paintEvent(QPaintEvent* event) override
    {
        QDialog::paintEvent(event);
        if (!m_announced) {
            m_announced = true;
            QTimer::singleShot(0, [] {
                std::printf("shown\n");
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    AnnouncingDialog dialog;
    dialog.resize(640, 480);
    dialog.show();
    return application.exec();
}
