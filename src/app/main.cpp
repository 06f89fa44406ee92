#include <QApplication>
#include <QWidget>

#include "app/demo_capture.h"
#include "base/version.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(zedo::base::APP_TITLE.data(), zedo::base::APP_TITLE.size()));
    window.resize(786, 563);
    window.show();
    zedo::app::schedule_demo_capture(app);
    return app.exec();
}
