#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix Premium"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrix Premium"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
