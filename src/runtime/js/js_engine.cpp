/*
 * Gives the application one engine object and forwards its work to EngineCore. The first call to
 * shared() creates the engine and registers a post routine, which Qt runs when the application
 * object is destroyed. That routine deletes the engine before shutting the process-wide part down,
 * so shared() must not be called afterwards.
 */
#include "runtime/js/js_engine.h"

#include "runtime/js/engine_core.h"

#include <QCoreApplication>

namespace velmora {

namespace {

JsEngine *g_sharedEngine = nullptr;

// The context must be gone before SpiderMonkey's own statics are destroyed at
// exit, so the engine ends together with the application object.
void destroySharedEngine()
{
    delete g_sharedEngine;
    g_sharedEngine = nullptr;
    detail::EngineCore::shutdownProcess();
}

} // namespace

JsEngine &JsEngine::shared()
{
    if (!g_sharedEngine) {
        g_sharedEngine = new JsEngine;
        qAddPostRoutine(destroySharedEngine);
    }
    return *g_sharedEngine;
}

JsEngine::JsEngine() : m_core(std::make_unique<detail::EngineCore>())
{
    qRegisterMetaType<JsFunctionRef>();
    qRegisterMetaType<JsPromiseRef>();
}

// Defined here because the header only declares EngineCore, and unique_ptr needs the complete type
// to delete it.
JsEngine::~JsEngine() = default;

JsOutcome JsEngine::run(const SandboxRun &run)
{
    // Same path as runDeclared, but with no entry function to call after the body.
    return m_core->runFresh(run, {}, {});
}

JsOutcome JsEngine::runDeclared(const SandboxRun &run, const QString &entryName, const QVariantList &arguments)
{
    return m_core->runFresh(run, entryName, arguments);
}

JsOutcome JsEngine::runSealed(const SealedRun &run)
{
    return m_core->runSealed(run);
}

std::optional<JsError> JsEngine::compileOnly(const QString &scriptId, const QString &body)
{
    return m_core->compileOnly(scriptId, body);
}

JsOutcome JsEngine::call(const JsFunctionRef &function, const QVariantList &arguments, std::chrono::milliseconds budget)
{
    return m_core->call(function, arguments, budget);
}

JsPromiseRef JsEngine::newPromise()
{
    return m_core->newPromise();
}

void JsEngine::resolve(const JsPromiseRef &promise, const QVariant &value)
{
    // The null message pointer marks a fulfilment; reject passes the address of its message
    // instead.
    m_core->settle(promise, value, nullptr);
}

void JsEngine::reject(const JsPromiseRef &promise, const QString &message)
{
    m_core->settle(promise, {}, &message);
}

std::optional<JsOutcome> JsEngine::settledOutcome(const JsPromiseRef &promise)
{
    return m_core->settledOutcome(promise);
}

void JsEngine::whenSettled(const JsPromiseRef &promise, std::function<void(const JsOutcome &)> done)
{
    m_core->whenSettled(promise, std::move(done));
}

void JsEngine::setHeapLimit(std::size_t bytes)
{
    m_core->setHeapLimit(bytes);
}

void JsEngine::setJobBudget(std::chrono::milliseconds budget)
{
    m_core->setJobBudget(budget);
}

void JsEngine::clearSealedCache()
{
    m_core->clearSealedCache();
}

int JsEngine::sealedCacheSize() const
{
    return m_core->sealedCacheSize();
}

void JsEngine::armAndDisarmWatchdog(std::chrono::milliseconds budget)
{
    // This is the same watchdog that guards scripts. Arming replaces a running budget and
    // disarming then cancels it, so calling this while a script runs would leave that script
    // without a time limit.
    m_core->watchdog().arm(budget);
    m_core->watchdog().disarm();
}

} // namespace velmora
