// Seedable uniform integers that give the same sequence with every standard library.
#pragma once
#include <cstdint>

namespace qb {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) { seed_(seed); }
    void seed(std::uint64_t s) { seed_(s); }
    /// Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    std::int32_t range(std::int32_t minInclusive, std::int32_t maxExclusive);
    /// Uniform in [0, 1).
    double unit();
    std::uint64_t next();

private:
    void seed_(std::uint64_t s);
    std::uint64_t s_[2]{};
};

}  // namespace qb
