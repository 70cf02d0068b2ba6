/*
 * Assembles the member list of a HostObject, keeping insertion order and one entry per name. The
 * adders wrap their argument as a Member and go through set, which returns the object so that
 * calls can be chained.
 */
#include "runtime/js/host_object.h"

namespace velmora {

HostObject &HostObject::value(const QString &name, QVariant value)
{
    return set(name, std::move(value));
}

HostObject &HostObject::function(const QString &name, HostFunction fn)
{
    return set(name, std::move(fn));
}

HostObject &HostObject::function(const QString &name, std::function<Result<QVariant>(const HostCall &)> fn)
{
    return set(name, HostFunction{std::move(fn), false});
}

HostObject &HostObject::object(const QString &name, HostObject child)
{
    // Copies of this HostObject share the child through the pointer, as do objects it is merged
    // into.
    return set(name, std::make_shared<HostObject>(std::move(child)));
}

HostObject &HostObject::platformGlobal(const QString &name, const QString &globalName)
{
    return set(name, PlatformGlobal{globalName});
}

HostObject &HostObject::merge(const HostObject &other)
{
    // Merging b=3, c=4 into a=1, b=2 gives a=1, b=3, c=4.
    for (const auto &[name, member] : other.m_members)
        set(name, member);
    return *this;
}

bool HostObject::contains(const QString &name) const
{
    for (const auto &entry : m_members) {
        if (entry.first == name)
            return true;
    }
    return false;
}

HostObject &HostObject::set(const QString &name, Member member)
{
    // A replaced member keeps its original position.
    for (auto &entry : m_members) {
        if (entry.first == name) {
            entry.second = std::move(member);
            return *this;
        }
    }
    m_members.emplace_back(name, std::move(member));
    return *this;
}

} // namespace velmora
