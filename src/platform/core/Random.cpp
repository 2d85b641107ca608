/*
 * Deterministic generator: range() and unit() both draw from next(), so the same seed and the same
 * order of calls give the same values.
 */
#include "quibbet/Random.h"

namespace qb {

// xorshift128+ seeded through splitmix64.
void Random::seed_(std::uint64_t s) {
    for (auto& v : s_) {
        s += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        v = z ^ (z >> 31);
    }
}

std::uint64_t Random::next() {
    std::uint64_t a = s_[0];
    const std::uint64_t b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return s_[1] + b;
}

std::int32_t Random::range(std::int32_t lo, std::int32_t hi) {
    // An empty range takes no draw.
    if (hi <= lo) return lo;
    // `hi` is exclusive; subtracting in 64 bits keeps the widest span from overflowing.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r;
    do { r = next(); } while (r >= limit);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(r % span));
}

// The top 53 bits, which a double holds exactly, scaled to 0 up to but not including 1.
double Random::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace qb
