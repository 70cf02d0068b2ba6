#pragma once

#include "runtime/behaviour/timer_record.h"
#include "runtime/js/js_handles.h"
#include "runtime/script/script_api.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace velmora {

class BasePage;
class JsEngine;

// How one timer run started: failed to compile, ended, or waiting (pending).
struct TimerRunStart
{
    bool compileError = false;
    bool failed = false;
    QString output; // the lines logged until the body first waited or ended
    QString error;
    JsPromiseRef pending;           // set while the body waits
    std::shared_ptr<ScriptAPI> api; // its platform timers belong to the timer
};

// Runs a timer script as the body of an asynchronous function that sees
// `page`, `utils`, `timer`, `data`, the graphic helpers, the platform timers
// and `api`; every other free name resolves as in the sandbox. Without a page
// the page helpers do nothing.
class TimerEnvironment
{
public:
    static constexpr std::chrono::milliseconds RUN_BUDGET{1000};

    TimerEnvironment(JsEngine &engine, ScriptApiServices apiServices);

    TimerRunStart start(const TimerRecord &timer, BasePage *page);
    JsEngine &engine() const { return m_engine; }

private:
    JsEngine &m_engine;
    ScriptApiServices m_apiServices;
};

} // namespace velmora
