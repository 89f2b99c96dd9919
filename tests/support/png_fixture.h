#pragma once
// PNG files for tests and seed corpora: written by Qt's own PNG writer, or made by hand byte by byte to
// reach what Qt never writes (grey with alpha, every row filter, Adam7 interlacing, damaged headers).
#include <QByteArray>
#include <QImage>

namespace pngfixture {

// A picture with something different in every pixel and channel, so that a wrong filter or a swapped
// channel shows.
QImage Pattern(int w, int h, QImage::Format format);

// `image` as Qt's PNG writer writes it; empty when it cannot.
QByteArray QtPng(const QImage& image);

// A PNG file of 8 bits a channel around `rows`, the image data before compression (each row a filter
// byte and its pixels).
QByteArray HandMadePng(quint32 w, quint32 h, int colourType, int interlace, const QByteArray& rows);

// The rows of `image` with `channels` channels (grey, grey + alpha, RGB or RGBA), filtered in turn with
// each of the five filters (None, Sub, Up, Average, Paeth).
QByteArray FilteredRows(const QImage& image, int channels);

// Adam7's seven passes over `image`, unfiltered.
QByteArray InterlacedRows(const QImage& image, int channels);

} // namespace pngfixture
