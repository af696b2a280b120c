// The tests' paste target: a window with a text field and the caption given on the command line. Whatever
// the field holds is written to the file given second, at start (empty) and after every change.
//   forward_target CAPTION FILE
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[2]);
    auto save = [file](const QString& text) {
        QFile out(file + QStringLiteral(".part"));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            out.close();
            // Renamed into place, so that a reader never sees half a write.
            QFile::remove(file);
            out.rename(file);
        }
    };
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(320, 80);
    QObject::connect(field, &QLineEdit::textChanged, &window, save);
    window.show();
    field->setFocus();
    save(QString());
    return QApplication::exec();
}
