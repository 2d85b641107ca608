/*
 * Checks that buttons in the content call their customizer with the right numbers, reporting each
 * mismatch to the contract under the given field. Two checks start from the swatches, by child
 * order or list order, and demand the exact argument for each position. The third starts from the
 * scene's buttons and only tests the range of the calls it finds. All three recognise a call to
 * the owner through callsOwner.
 */
#include "customization/SwatchWiring.h"

#include <functional>

#include "quibbet/Scene.h"
#include "quibbet/Ui.h"

namespace swatches {

namespace {

// The path, component type and operation must all match, so a call to the same kind of component
// on an object at another path does not count.
bool callsOwner(const qb::Button::Call& call, const qb::Component& owner, const std::string& op) {
    return call.target == qb::pathOf(owner.gameObject()) && call.component == owner.typeName() && call.operation == op;
}

}  // namespace

void checkWiring(const qb::Component& owner, qb::GameObject& panel, const std::string& op, int first,
                 const std::string& field, qb::Contract& k, const qb::GameObject* skip) {
    for (int i = 0; i < panel.transform().childCount(); ++i) {
        qb::GameObject& swatch = panel.transform().child(i)->gameObject();
        // A skipped child still uses up its position: with first 0 and child 2 skipped, child 3
        // must pass 3.
        if (&swatch == skip) continue;
        // Arguments are compared as text, so "3" matches position 3 but "03" does not.
        const std::string want = std::to_string(first + i);
        // Stays false when the swatch has no button, so that is reported too; one matching call
        // among several is enough.
        bool wired = false;
        if (auto* b = swatch.getComponent<qb::Button>())
            for (const auto& call : b->onClick) wired = wired || (callsOwner(call, owner, op) && call.argument == want);
        k.require(wired, field,
                  "swatch '" + qb::pathOf(swatch) + "' must be a button calling " + owner.typeName() + "." + op + "(" +
                      want + ") on '" + qb::pathOf(owner.gameObject()) + "'");
    }
}

void checkListWiring(const qb::Component& owner, const std::vector<qb::ObjectRef>& list, const std::string& op, int first,
                     const std::string& field, qb::Contract& k) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;  // an empty entry is reported by the list's own check
        const std::string want = std::to_string(first + static_cast<int>(i));
        bool wired = false;
        if (auto* b = list[i]->getComponent<qb::Button>())
            for (const auto& call : b->onClick) wired = wired || (callsOwner(call, owner, op) && call.argument == want);
        k.require(wired, field + "/" + std::to_string(i),
                  "'" + qb::pathOf(*list[i]) + "' must be a button calling " + owner.typeName() + "." + op + "(" + want +
                      ") on '" + qb::pathOf(owner.gameObject()) + "'");
    }
}

void checkArguments(const qb::Component& owner, const std::string& op, int lo, int hi, const std::string& field,
                    qb::Contract& k) {
    const qb::Scene* scene = owner.gameObject().scene();
    // Without a scene there are no buttons to search, so nothing is reported.
    if (!scene) return;
    scene->forEachObject([&](qb::GameObject& o) {
        if (auto* b = o.getComponent<qb::Button>())
            for (const auto& call : b->onClick) {
                if (!callsOwner(call, owner, op)) continue;
                // The argument is stored as text, so it is parsed first; one that is not an int
                // fails before its value is compared with the range.
                const qb::OpArg a = qb::OpArg::parse(call.argument);
                k.require(a.kind == qb::OpArg::Kind::Int && a.i >= lo && a.i <= hi, field,
                          "button '" + qb::pathOf(o) + "' calls " + op + "(" + call.argument + "); it takes " +
                              std::to_string(lo) + " to " + std::to_string(hi));
            }
    });
}

}  // namespace swatches
