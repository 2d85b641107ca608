/*
 * Drives a two-row swatch panel from the counts in SwatchRules, holding no state of its own. The
 * caller owns the button lists and the outline and image caches: cache fills those, and mark then
 * reads them, so cache has to run first. A pressed value goes through choice to learn its row and
 * position, while tab switches the rows. The rule functions at the end state what the content must
 * provide for these steps to work.
 */
#include "customization/SwatchPanel.h"

#include <iterator>
#include <string>

#include "customization/CustomizerKit.h"
#include "customization/SwatchWiring.h"

namespace swatch {

namespace {

// The index is checked here because a list filled by content may be shorter than the tables
// expect; a short list then throws EmptyReference instead of being read past its end.
void set(const std::vector<qb::ObjectRef>& list, int i, bool on) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw qb::EmptyReference("entry " + std::to_string(i) + " of a list of " + std::to_string(list.size()));
    list[static_cast<std::size_t>(i)]->setActive(on);
}

template <class T>
T& at(const std::vector<qb::Ref<T>>& list, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw qb::EmptyReference("entry " + std::to_string(i) + " of a list of " + std::to_string(list.size()));
    return *list[static_cast<std::size_t>(i)];
}

}  // namespace

void tab(int which, const std::vector<qb::ObjectRef>& base, const std::vector<qb::ObjectRef>& mini, const SwatchRules& r) {
    struct Look {
        int entry;
        bool on;
    };
    struct Op {
        Look looks[4];
        int lookCount;
        int hide;        // swatches 0 .. hide-1
        int showFirst;   // then these, when showEnd > showFirst
        int showEnd;
    };
    // Rows 0 and 1 open the board and ball tabs, rows 2 and 3 close them. Opening the board tab,
    // for instance, shows looks 1 and 2 and hides 3 and 0, so the other tab falls back to its
    // closed look.
    const Op ops[4] = {
        {{{1, true}, {3, false}, {0, false}, {2, true}}, 4, r.hiddenByBoardTab, 0, r.boardSwatches},
        {{{0, true}, {2, false}, {1, false}, {3, true}}, 4, r.hiddenByBallTab, r.boardSwatches, r.swatches()},
        {{{2, false}, {0, true}}, 2, r.hiddenByClose, 0, 0},
        {{{3, false}, {1, true}}, 2, r.hiddenByClose, 0, 0},
    };
    // Out of range is ignored, as the value dispatchers ignore theirs: a caller's own check is
    // not trusted with an index into this table.
    if (which < 0 || which >= static_cast<int>(std::size(ops))) return;
    const Op& op = ops[which];
    for (int i = 0; i < op.lookCount; ++i) set(base, op.looks[i].entry, op.looks[i].on);
    // Hiding comes first because the ranges may overlap: with 12 hidden and a board row of 6,
    // swatches 0 to 11 go off and 0 to 5 come back on.
    for (int i = 0; i < op.hide; ++i) set(mini, i, false);
    for (int i = op.showFirst; i < op.showEnd; ++i) set(mini, i, true);
}

void mark(const std::vector<qb::Ref<qb::Outline>>& outlines, const std::vector<qb::Ref<qb::Image>>& images, int first,
          int end, int chosen) {
    for (int j = first; j < end; ++j) {
        at(outlines, j).setEnabled(j == chosen);
        at(images, j).color = j == chosen ? kChosen : kPlain;
    }
}

void cache(const std::vector<qb::ObjectRef>& mini, int n, std::vector<qb::Ref<qb::Outline>>& outlines,
           std::vector<qb::Ref<qb::Image>>& images) {
    // Starting from n empty references drops what an earlier call stored. A swatch without an
    // outline or image, or beyond the list, keeps an empty entry at its own index, so positions
    // stay aligned with the buttons.
    outlines.assign(static_cast<std::size_t>(n), {});
    images.assign(static_cast<std::size_t>(n), {});
    for (int k = 0; k < n; ++k) {
        if (static_cast<std::size_t>(k) >= mini.size()) break;
        qb::GameObject& b = *mini[static_cast<std::size_t>(k)];
        if (auto* o = b.getComponent<qb::Outline>()) outlines[static_cast<std::size_t>(k)] = o->ref<qb::Outline>();
        if (auto* i = b.getComponent<qb::Image>()) images[static_cast<std::size_t>(k)] = i->ref<qb::Image>();
    }
}

// With 6 board and 6 ball swatches, 4 gives board swatch 4, 8 gives ball swatch 2, and 12 or a
// negative value gives nothing.
std::optional<Choice> choice(int v, const SwatchRules& r) {
    if (v >= 0 && v < r.boardSwatches) return Choice{true, v};
    if (v >= r.boardSwatches && v < r.swatches()) return Choice{false, v - r.boardSwatches};
    return std::nullopt;
}

qb::FieldRule tabsRule() { return kit::objects(4); }

qb::FieldRule swatchesRule(const SwatchRules& r) {
    return kit::objects(static_cast<std::size_t>(r.swatches()))
        .carrying<qb::Outline, qb::Image>("{object} needs an outline effect and an image");
}

qb::FieldRule materialsRule(int n) {
    return qb::optional().exactly(static_cast<std::size_t>(n), "must hold " + std::to_string(n) + " materials").everyEntry();
}

void checkArguments(const qb::Component& owner, const SwatchRules& r, qb::Contract& k) {
    // The top value is swatches() - 1, the last one choice accepts.
    swatches::checkArguments(owner, "DimpleChildSelection", 0, r.swatches() - 1, "DimpleChildSelection", k);
    swatches::checkArguments(owner, "BaseSelection", 0, 3, "BaseSelection", k);
}

}  // namespace swatch
