#pragma once
// bench_ocr's screens of every kind: recall and precision by kind of screen, and processor time per 1080p
// capture against Debian's tesseract command line on the same pictures.
#include <QString>

struct ScreensOptions {
    int first = 0, count = -1; // the screens measured; -1: one of each layout at each scale
    QString languages = QStringLiteral("eng");
    QString save;          // a folder to keep the pictures in, as screen-N.png
    bool misses = false;   // lists the words not found, and the words read that were not drawn, on stderr
    bool reference = true; // reads them with the tesseract command line too
};

int MeasureScreens(const ScreensOptions& options);
