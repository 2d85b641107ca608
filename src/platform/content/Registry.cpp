#include "quibbet/Registry.h"

#include <cstdlib>

#include "platform/core/Failure.h"
#include "quibbet/Log.h"
#include "quibbet/GameObject.h"

namespace qb {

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

Registry& Registry::instance() {
    static Registry r;
    return r;
}

void Registry::add(std::unique_ptr<TypeInfo> t) {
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

void Registry::stamp(Component& c) const {
    c.type_ = find(std::type_index(typeid(c)));
    if (c.type_)
        for (auto& f : c.type_->fields) f.label(c);
}

bool Registry::call(Component& c, const std::string& op, const OpArg& arg) const {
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
