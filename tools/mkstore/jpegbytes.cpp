#include "tools/mkstore/jpegbytes.h"

#include "tools/mkstore/rng.h"

namespace mkstore {

namespace {

int Byte(const QByteArray& b, qsizetype i) {
    return static_cast<unsigned char>(b[i]);
}

bool IsFrameHeader(int marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

void Put16(QByteArray& b, qsizetype i, int v) {
    b[i] = char((v >> 8) & 0xff);
    b[i + 1] = char(v & 0xff);
}

} // namespace

QByteArray WithDeclaredSize(QByteArray jpeg, int width, int height) {
    qsizetype i = 2; // after SOI
    while (i + 9 < jpeg.size() && Byte(jpeg, i) == 0xff) {
        const int marker = Byte(jpeg, i + 1);
        if (IsFrameHeader(marker)) {
            // FF Cn, length (2), precision (1), height (2), width (2)
            Put16(jpeg, i + 5, height);
            Put16(jpeg, i + 7, width);
            break;
        }
        i += 2 + (Byte(jpeg, i + 2) << 8 | Byte(jpeg, i + 3));
    }
    return jpeg;
}

QByteArray Truncated(const QByteArray& jpeg) {
    return jpeg.left(jpeg.size() / 2);
}

QByteArray Garbage(std::uint64_t seed, int size) {
    Rng rng = Rng::Mixed({seed, 0x67617262ULL});
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng.Range(0, 255));
    if (size > 0 && Byte(bytes, 0) == 0xff)
        bytes[0] = 'G';
    return bytes;
}

} // namespace mkstore
