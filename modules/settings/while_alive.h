#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace halvane {

// The chain of a continuation whose receiver was destroyed first ends with this failure.
class ReceiverGone : public std::exception
{
public:
    const char *what() const noexcept override { return "The screen was closed"; }
};

namespace detail {

template <typename F, typename Signature = decltype(&F::operator())> struct Guarded;

template <typename F, typename C, typename R, typename... Args> struct Guarded<F, R (C::*)(Args...) const>
{
    static auto wrap(QObject *receiver, F fn)
    {
        return [guard = QPointer<QObject>(receiver), fn = std::move(fn)](Args... args) mutable -> R {
            if (!guard)
                throw ReceiverGone();
            return fn(std::forward<Args>(args)...);
        };
    }
};

template <typename F, typename C, typename R, typename... Args>
struct Guarded<F, R (C::*)(Args...)> : Guarded<F, R (C::*)(Args...) const>
{
};

} // namespace detail

// For future.then(uiContext(), whileAlive(receiver, fn)) and onFailed alike: fn runs on the UI
// thread only while the receiver lives. A then() given the receiver itself as its context asserts
// in Qt 6.4 when the receiver is destroyed before the future finishes (a section closed during a
// save), so continuations take the application as context and check the receiver themselves.
template <typename F> auto whileAlive(QObject *receiver, F fn)
{
    return detail::Guarded<F>::wrap(receiver, std::move(fn));
}

inline QObject *uiContext()
{
    return QCoreApplication::instance();
}

} // namespace halvane
