#include "base/AppFolder.h"
#include "shell/Resources.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    cf::AppFolder::init(args);
    cf::initResources();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澄枫工程资料软件(Word版) 2011"));
    window.show();
    return app.exec();
}
