/*
 * Keeps one record per registered component type, findable by name or by C++ type, and uses it to
 * build components, label their fields, check them and run their named operations. A component
 * gets its record either from create, which builds it by name, or from stamp, which looks up an
 * existing object's type. Contract checks and calls by name read that record from the component,
 * so both do nothing useful until it is set.
 */
#include "quibbet/Registry.h"

#include <cstdlib>
#include <set>

#include "platform/core/Failure.h"
#include "quibbet/Log.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"

namespace qb {

// Tries integer, then float, and takes a number just when the parse reaches the end of the text:
// "12" is an int, "1.5" and "1e3" are floats, "12abc" stays a string.
OpArg OpArg::parse(const std::string& text) {
    if (text.empty()) return OpArg{};
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end && *end == '\0') return ofInt(static_cast<int>(v));
    const float f = std::strtof(text.c_str(), &end);
    if (end && *end == '\0') return ofFloat(f);
    return ofString(text);
}

std::string OpArg::describe() const {
    switch (kind) {
        case Kind::None: return "";
        case Kind::Int: return std::to_string(i);
        case Kind::Float: return std::to_string(f);
        case Kind::String: return s;
    }
    return "";
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

Contract::Contract(const Component& c) : owner_(c.typeName()), component_(&c), type_(c.typeInfo()) {}

std::string Contract::nameAt(const void* member) const {
    if (type_ && component_)
        for (auto& f : type_->fields)
            if (f.address && f.address(*component_) == member) return f.name;
    return "(not a field)";
}

// The character after the name must be ':' or '/', so a problem at "T.sizeMax" does not count
// against the field "size".
bool Contract::clean(const std::string& field) const {
    const std::string at = owner_ + "." + field;
    for (auto& p : problems_)
        if (p.compare(0, at.size(), at) == 0 && p.size() > at.size() && (p[at.size()] == ':' || p[at.size()] == '/'))
            return false;
    return true;
}

namespace fieldrule {

std::string quoted(const GameObject& o) { return "'" + pathOf(o) + "'"; }

std::string expand(std::string why, const GameObject* object, std::size_t count) {
    // Replaces repeatedly until the key is gone, so a key may occur more than once in the text.
    const auto put = [&](const std::string& key, const std::string& value) {
        for (std::size_t at; (at = why.find(key)) != std::string::npos;) why.replace(at, key.size(), value);
    };
    // Without an object its three keys stay in the text as written; {count} is filled in either
    // way.
    if (object)
        put("{object}", quoted(*object)), put("{name}", "'" + object->name() + "'"),
            put("{children}", std::to_string(object->children().size()));
    put("{count}", std::to_string(count));
    return why;
}

}  // namespace fieldrule

Registry& Registry::instance() {
    static Registry r;
    return r;
}

void Registry::add(std::unique_ptr<TypeInfo> t) {
    // The raw pointer is taken first because the move below empties t. byName_ owns the record,
    // byType_ just points to it.
    TypeInfo* raw = t.get();
    byType_[t->type] = raw;
    byName_[t->name] = std::move(t);
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::shared_ptr<Component> Registry::create(const std::string& name) const {
    const TypeInfo* t = find(name);
    if (!t) return nullptr;
    auto c = t->make();
    c->type_ = t;
    for (auto& f : t->fields) f.label(*c);
    return c;
}

std::vector<const TypeInfo*> Registry::types() const {
    std::vector<const TypeInfo*> out;
    for (auto& [name, t] : byName_) out.push_back(t.get());
    return out;
}

std::vector<std::string> Registry::keys() const {
    // The sets merge names shared by several types and sort them.
    std::set<std::string> fields, ops;
    std::vector<std::string> out;
    for (auto& [name, t] : byName_) {
        out.push_back("component " + name);
        for (auto& f : t->fields) fields.insert(f.name);
        for (auto& o : t->ops) ops.insert(o.name);
    }
    for (auto& f : fields) out.push_back("field " + f);
    for (auto& o : ops) out.push_back("op " + o);
    return out;
}

void Registry::checkContract(const Component& c, Contract& k) const {
    const TypeInfo* t = c.typeInfo();
    if (!t) return;
    for (auto& f : t->fields)
        if (f.check) f.check(c, k);
    // Type-wide rules run after the single field checks, so they can ask k which fields already
    // failed.
    for (auto& fn : t->contracts) fn(const_cast<Component&>(c), k);
}

void Registry::stamp(Component& c) const {
    c.type_ = find(std::type_index(typeid(c)));
    if (c.type_)
        for (auto& f : c.type_->fields) f.label(c);
}

bool Registry::call(Component& c, const std::string& op, const OpArg& arg) const {
    // False means no record or no such operation; true says it was found and started, not that it
    // succeeded.
    const TypeInfo* t = c.typeInfo();
    const OpInfo* o = t ? t->op(op) : nullptr;
    if (!o) return false;
    call(c, *o, arg);
    return true;
}

void Registry::call(Component& c, const OpInfo& op, const OpArg& arg) const {
    runGuarded(c.typeName(), op.name.c_str(), [&] { op.call(c, arg); });
}

}  // namespace qb
