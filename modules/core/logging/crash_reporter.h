#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// The crash-report client. Halvane ships with its before-send hook dropping every event, so no
// report leaves the machine; the events still pass through here so that the hook is the one
// place that decides.
class CrashReporter
{
public:
    struct Event
    {
        enum class Kind { Message, Error } kind = Kind::Message;
        QString text;
    };
    struct Options
    {
        QString dsn;
        bool debug = false;
        std::function<std::optional<Event>(const Event &)> beforeSend;
    };

    static Options defaultOptions();
    static void configure(Options options);

    static void reportMessage(const QString &text);
    static void reportError(const QString &text);
    // Events that passed the hook (none with the default options).
    static int sentCount();

private:
    static void send(const Event &event);
};

} // namespace halvane
