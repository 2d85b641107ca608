#include "quibbet/Drawn.h"

#include <atomic>

namespace qb {

namespace {
// Process-wide: one window per process reads it, and a change seen twice costs one redraw.
std::atomic<std::uint64_t> gDrawn{1};
std::atomic<std::uint64_t> gShapes{1};
}  // namespace

std::uint64_t drawnRevision() { return gDrawn.load(std::memory_order_relaxed); }
void bumpDrawnRevision() { gDrawn.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t drawnShapeRevision() { return gShapes.load(std::memory_order_relaxed); }
void bumpDrawnShapeRevision() { gShapes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qb
