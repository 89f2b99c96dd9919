// A full-screen window of text lines, drawn as mkstore draws its screens of words, for whole-program tests of
// text recognition: the capture service reads what this shows. Usage: text_window TITLE LINE...
#include "tools/mkstore/text_screen.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: text_window TITLE LINE...\n");
        return 2;
    }
    mkstore::LoadTextFonts();
    const QSize size = QGuiApplication::primaryScreen()->size();
    mkstore::TextWindow window{QRect(40, 40, size.width() - 80, size.height() - 80), false, false, 16, {}};
    for (int i = 2; i < argc; ++i)
        window.lines << QString::fromLocal8Bit(argv[i]);
    const mkstore::TextScreen screen{size.width(), size.height(), {window}};

    QLabel label;
    label.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    label.setPixmap(QPixmap::fromImage(mkstore::PaintTextScreen(screen)));
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Placed over the whole screen by hand: a bare X server has no window manager to honour full screen.
    label.setWindowFlag(Qt::FramelessWindowHint);
    label.setGeometry(QGuiApplication::primaryScreen()->geometry());
    label.show();
    return QApplication::exec();
}
