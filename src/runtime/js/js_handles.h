#pragma once

#include <QMetaType>

#include <memory>

namespace velmora {

namespace detail {
struct JsRoot;
}

// A script function kept alive by the host (timer callbacks, promise handlers).
// Call it through JsEngine::call; it stays valid until the last copy is dropped.
class JsFunctionRef
{
public:
    JsFunctionRef() = default;
    explicit JsFunctionRef(std::shared_ptr<detail::JsRoot> root) : m_root(std::move(root)) {}
    bool isValid() const { return m_root != nullptr; }
    const std::shared_ptr<detail::JsRoot> &root() const { return m_root; }

private:
    std::shared_ptr<detail::JsRoot> m_root;
};

// A script promise: one the host created to settle later (JsEngine::newPromise),
// or one a script returned.
class JsPromiseRef
{
public:
    JsPromiseRef() = default;
    explicit JsPromiseRef(std::shared_ptr<detail::JsRoot> root) : m_root(std::move(root)) {}
    bool isValid() const { return m_root != nullptr; }
    const std::shared_ptr<detail::JsRoot> &root() const { return m_root; }

private:
    std::shared_ptr<detail::JsRoot> m_root;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::JsFunctionRef)
Q_DECLARE_METATYPE(velmora::JsPromiseRef)
