#pragma once

#include "browser/browser_controller.h"

#include <QFuture>
#include <QWidget>

class QToolButton;

namespace halvane {

class FileIndexModel;
class LoadingSpinner;
struct IndexPrompt;

// The search page's rebuild control: a spinner while the index rebuilds, else a button with a
// refresh icon, or an error icon in #FF5252 whose tooltip is the last rebuild's failure.
class IndexRebuildControl : public QWidget
{
    Q_OBJECT

public:
    IndexRebuildControl(FileIndexModel *index, QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    LoadingSpinner *spinner() const { return m_spinner; }

Q_SIGNALS:
    void rebuildRequested();

private:
    void refresh();

    FileIndexModel *m_index;
    QToolButton *m_button;
    LoadingSpinner *m_spinner;
};

// "Search cache rebuild": on yes the index rebuilds, then the page reloads. Ends when that is
// done or the prompt was declined.
QFuture<void> confirmIndexRebuild(
    QWidget *context, FileIndexModel *index, BrowserController *browser, const ListingContext &page);

// Answers the index's build and refresh prompts with the confirmation dialog; a yes rebuilds
// and, when asked for, offers to refresh the open listing afterwards ("Cache ready").
void answerIndexPrompts(FileIndexModel *index, BrowserController *browser);

} // namespace halvane
