#pragma once
// Byte-level changes to encoded JPEG files, for the broken captures of the hostile store and the samples.
#include <QByteArray>
#include <cstdint>

namespace mkstore {

// The same bytes with the frame header (SOFn) declaring `width` x `height`; unchanged if there is none.
QByteArray WithDeclaredSize(QByteArray jpeg, int width, int height);

// The first half of the file: a stream that ends in the middle of the entropy-coded data.
QByteArray Truncated(const QByteArray& jpeg);

// `size` bytes of noise that do not begin with a JPEG start-of-image marker.
QByteArray Garbage(std::uint64_t seed, int size);

} // namespace mkstore
