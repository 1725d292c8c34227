#pragma once

#include <QException>
#include <QString>

#include <string>

namespace halvane {

// A failure of a share operation; its text is shown as it is, so it never holds a link or a key.
// A QException, so that it crosses from a worker into a future whole.
class SharingError : public QException
{
public:
    explicit SharingError(const QString &message, int status = 0)
        : m_message(message)
        , m_what(message.toStdString())
        , m_status(status)
    { }
    QString message() const { return m_message; }
    // The HTTP status of a failed API call; 0 for other failures.
    int status() const { return m_status; }
    const char *what() const noexcept override { return m_what.c_str(); }
    void raise() const override { throw *this; }
    SharingError *clone() const override { return new SharingError(*this); }

private:
    QString m_message;
    std::string m_what;
    int m_status;
};

// The text of any failure as the share screens show it.
QString sharingErrorText(const std::exception &error);

// Runs blocking share work so that any failure leaves it as a SharingError with its text (the
// thread pool would keep only "std::exception" of other kinds).
template <typename Work> auto asSharingWork(Work work)
{
    return [work = std::move(work)]() mutable {
        try {
            return work();
        } catch (const SharingError &) {
            throw;
        } catch (const std::exception &error) {
            throw SharingError(sharingErrorText(error));
        }
    };
}

} // namespace halvane
