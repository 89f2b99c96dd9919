// A full-screen window of text lines, drawn as mkstore draws its screens of words, for whole-program tests of
// text recognition: the capture service reads what this shows. Usage: text_window TITLE LINE...
// Each line then read on standard input becomes the window's title, as a browser's title follows its page.
#include "tools/mkstore/text_screen.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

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
    // Lines of any length: a title is set once its whole line has come.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &label, [&] {
        char bytes[65536];
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            input.setEnabled(false); // the end of the input, or none
            return;
        }
        pending.append(bytes, qsizetype(got));
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.remove(0, end + 1);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (!line->isEmpty()) {
                label.setWindowTitle(QString::fromLocal8Bit(*line));
                break;
            }
    });
    return QApplication::exec();
}
