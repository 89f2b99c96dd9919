#pragma once
// A small deterministic random source (splitmix64). The generator's output must not depend on the standard
// library's distributions, so every draw is computed here.
#include <cstdint>
#include <initializer_list>

namespace mkstore {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // A generator seeded from several values, for a per-day or per-capture stream.
    static Rng Mixed(std::initializer_list<std::uint64_t> parts) {
        std::uint64_t s = 0x6a09e667f3bcc909ULL;
        for (std::uint64_t p : parts)
            s = Mix(s ^ (p + 0x9e3779b97f4a7c15ULL));
        return Rng(s);
    }

    std::uint64_t Next() {
        state_ += 0x9e3779b97f4a7c15ULL;
        return Mix(state_);
    }

    // A whole number in [lo, hi]; lo when hi < lo.
    int Range(int lo, int hi) {
        if (hi <= lo)
            return lo;
        const auto span = std::uint64_t(std::int64_t(hi) - lo + 1);
        return int(std::int64_t(lo) + std::int64_t(Next() % span));
    }

    // A number in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

    bool Chance(int percent) { return Range(0, 99) < percent; }

private:
    static std::uint64_t Mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

} // namespace mkstore
