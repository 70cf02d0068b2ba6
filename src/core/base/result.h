#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

namespace result_detail {

// The error as text for the abort message: the text itself, or an error type's `message`.
template<typename E>
QString describe(const E &error)
{
    if constexpr (std::is_convertible_v<const E &, QString>)
        return error;
    else if constexpr (requires { QString(error.message); })
        return error.message;
    else
        return QString();
}

// Reading the wrong side of a Result is a programming error: stop with a message
// instead of reading an empty optional.
[[noreturn]] inline void misuse(const char *what, const QString &detail)
{
    qFatal("Result::%s %s", what, qPrintable(detail));
}

} // namespace result_detail

// The outcome of an operation that can fail: a value, or the error to show.
// E is the error text by default; velmora-server uses its ApiError.
template<typename T, typename E = QString>
class Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const
    {
        checkValue();
        return std::get<0>(m_state);
    }
    T &value()
    {
        checkValue();
        return std::get<0>(m_state);
    }
    T takeValue()
    {
        checkValue();
        return std::move(std::get<0>(m_state));
    }
    const E &error() const
    {
        if (ok())
            result_detail::misuse("error()", QStringLiteral("called on a success"));
        return std::get<1>(m_state);
    }

private:
    template<std::size_t Index, typename V>
    Result(std::in_place_index_t<Index> index, V &&content) : m_state(index, std::forward<V>(content))
    {
    }

    void checkValue() const
    {
        if (!ok())
            result_detail::misuse("value()", QStringLiteral("called on an error: ")
                                                 + result_detail::describe(std::get<1>(m_state)));
    }

    std::variant<T, E> m_state;
};

template<typename E>
class Result<void, E>
{
public:
    Result() = default;
    static Result failure(E error)
    {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E &error() const
    {
        if (ok())
            result_detail::misuse("error()", QStringLiteral("called on a success"));
        return *m_error;
    }

private:
    std::optional<E> m_error;
};

// For operations that give no value.
using Status = Result<void>;

} // namespace velmora
