// The terminal's executable: builds the application object and the main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Q7400"));
    window.show();
    return QApplication::exec();
}
