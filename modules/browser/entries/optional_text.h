#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvane {

// An optional text in the room of one QString (24 bytes instead of std::optional's 32): unset is
// the null QString, and a text that is set is never null (an empty one is kept as the empty,
// non-null text), so "set to empty" stays set. A listing holds many entries with a dozen such
// fields, most of them unset. Reads and writes like std::optional<QString> and converts to and
// from it.
class OptionalText
{
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) { }
    template <typename T>
    requires(
        !std::is_same_v<std::remove_cvref_t<T>,
            OptionalText> && !std::is_same_v<std::remove_cvref_t<T>, std::optional<QString>> && !std::is_same_v<std::remove_cvref_t<T>, std::nullopt_t> && std::is_constructible_v<QString, T>)
        OptionalText(T &&text)
        : m_text(std::forward<T>(text))
    {
        keepSet();
    }
    // Explicit, so that `c ? text : optional` has one meaning (the std::optional); assignment
    // from a std::optional stays implicit.
    explicit OptionalText(const std::optional<QString> &text)
    {
        if (text) {
            m_text = *text;
            keepSet();
        }
    }
    explicit OptionalText(std::optional<QString> &&text)
    {
        if (text) {
            m_text = std::move(*text);
            keepSet();
        }
    }
    OptionalText(const OptionalText &) = default;
    OptionalText(OptionalText &&) = default;
    OptionalText &operator=(const OptionalText &) = default;
    OptionalText &operator=(OptionalText &&) = default;
    // Only a std::optional<QString> itself: a text converts to both it and OptionalText.
    template <typename T>
    requires std::is_same_v<std::remove_cvref_t<T>, std::optional<QString>> OptionalText &operator=(T &&text)
    {
        return *this = OptionalText(std::forward<T>(text));
    }

    bool has_value() const { return !m_text.isNull(); }
    explicit operator bool() const { return has_value(); }
    const QString &operator*() const { return m_text; }
    QString &operator*() { return m_text; }
    const QString *operator->() const { return &m_text; }
    QString *operator->() { return &m_text; }
    const QString &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_text;
    }
    template <typename U> QString value_or(U &&fallback) const
    {
        return has_value() ? m_text : QString(std::forward<U>(fallback));
    }
    void reset() { m_text = QString(); }
    template <typename... Args> QString &emplace(Args &&...args)
    {
        m_text = QString(std::forward<Args>(args)...);
        keepSet();
        return m_text;
    }
    operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(m_text) : std::nullopt;
    }

    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return a.has_value() == b.has_value() && (!b || a.m_text == *b);
    }
    template <typename T>
    requires(!std::is_same_v<T, OptionalText> && !std::is_same_v<T, std::optional<QString>>
            && !std::is_same_v<T, std::nullopt_t>
            && requires(const QString &s, const T &t) {
                   { s == t } -> std::convertible_to<bool>;
               })
    friend bool operator==(const OptionalText &a, const T &b)
    {
        return a.has_value() && a.m_text == b;
    }

private:
    void keepSet()
    {
        if (m_text.isNull())
            m_text = QStringLiteral("");
    }

    QString m_text;
};

} // namespace halvane
