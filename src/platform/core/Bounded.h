// Record lists that a long session must not grow without end (the window keeps the latest;
// headless runs and their dumps keep everything).
#pragma once
#include <cstddef>
#include <vector>

namespace qb {

/// Keeps the latest `limit` entries once there are twice as many: the list stays a plain
/// vector and trimming costs O(1) per entry over time.
template <class T>
void keepLatest(std::vector<T>& v, std::size_t limit) {
    if (limit == 0 || v.size() < 2 * limit) return;
    v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(limit));
}

}  // namespace qb
