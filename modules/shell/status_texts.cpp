/*
 * A text value that signals its changes, with two shared instances that are created on first use.
 */
#include "shell/status_texts.h"

namespace halvane {

void SharedTextValue::setText(const QString &text)
{
    // Setting the same text again emits nothing.
    if (text == m_text)
        return;
    // Stored before the signal, so a listener that calls text() gets the new value.
    m_text = text;
    Q_EMIT changed(m_text);
}

SharedTextValue &transferProgressText()
{
    static SharedTextValue value;
    return value;
}

SharedTextValue &transferSpeedText()
{
    static SharedTextValue value;
    return value;
}

} // namespace halvane
