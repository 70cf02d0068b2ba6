#pragma once

#include "api/net/api_types.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class ApiCall;
using ApiCallPtr = std::shared_ptr<ApiCall>;

// A pending request result shared by everyone who waits on it (cached reads,
// refresh waiters). Settles once; callbacks added later run at once.
class ApiCall : public std::enable_shared_from_this<ApiCall>
{
public:
    using Callback = std::function<void(const ApiOutcome &)>;

    static ApiCallPtr create();
    static ApiCallPtr settledWith(ApiOutcome outcome);

    // `context` guards the callback: it is skipped once the context is destroyed.
    void then(QObject *context, Callback callback);
    void settle(ApiOutcome outcome);
    // Settles this call with whatever `other` settles with.
    void follow(const ApiCallPtr &other);

    bool isSettled() const { return m_settled; }
    const ApiOutcome &outcome() const { return m_outcome; }

    // Cancellation is forwarded to whoever does the work (the transport).
    void setCanceller(std::function<void()> canceller) { m_canceller = std::move(canceller); }
    void cancel();

private:
    ApiCall() = default;
    struct Waiter
    {
        QPointer<QObject> context;
        bool hadContext = false;
        Callback callback;
    };
    bool m_settled = false;
    ApiOutcome m_outcome;
    std::vector<Waiter> m_waiters;
    std::function<void()> m_canceller;
};

} // namespace velmora
