#pragma once

#include "core/graphics/graphic_error.h"

#include <QString>

#include <deque>
#include <functional>
#include <map>

namespace velmora {

// One recorded failure and where it happened.
struct ErrorRecord
{
    GraphicError error;
    QString context;
};

// Records failures (the last MAX_ERRORS), tells listeners about each one and
// answers a friendly text by error code. One application-wide instance
// (`errorService()`); tests construct their own. Used on the interface thread
// only: listeners update widgets.
class ErrorService
{
public:
    static constexpr int MAX_ERRORS = 100;
    using Listener = std::function<void(const ErrorRecord &)>;
    using ListenerId = quint64;
    // Looks a message key up in the message tables; answers an empty string for an unknown key.
    using Translator = std::function<QString(const QString &key)>;

    static ErrorService &instance();

    void handleError(const GraphicError &error, const QString &context = {});
    // Anything that is not a GraphicError is recorded as OPERATION_FAILED.
    void handleError(const QString &message, const QString &context = {});

    const std::deque<ErrorRecord> &getErrors() const { return m_errors; }
    void clearErrors();

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    void setTranslator(Translator translator);
    // "errors.friendly.<name>" for the code, translated; the English text when no table answers.
    QString getFriendlyMessage(const QString &code) const;
    static QString friendlyMessageKey(const QString &code);

private:
    std::deque<ErrorRecord> m_errors;
    std::map<ListenerId, Listener> m_listeners;
    ListenerId m_nextListenerId = 1;
    Translator m_translator;
};

inline ErrorService &errorService()
{
    return ErrorService::instance();
}

} // namespace velmora
