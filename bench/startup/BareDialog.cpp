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
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (!m_announced) {
            m_announced = true;
            std::printf("shown\n");
            std::fflush(stdout);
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
