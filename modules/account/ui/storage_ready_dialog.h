#pragma once

#include "account/storage_ready_notice.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace halvane {

// "Storage ready!": tells a hosted user once that the account's own storage is connected and
// where to read about connecting other storage. "External account" opens "/profiles" and comes
// again next time; "Hide" stores the moment and ends it for that user.
class StorageReadyDialog : public QDialog
{
    Q_OBJECT

public:
    StorageReadyDialog(StorageReadyNotice &notice, QString userId, QWidget *parent = nullptr);

    QPushButton *externalAccountButton() const { return m_external; }
    QPushButton *hideButton() const { return m_hide; }

private:
    QPushButton *m_external = nullptr;
    QPushButton *m_hide = nullptr;
};

// The home screen's start check: after the next frame, the dialog when it is due for the
// current profile; returns at once.
void showProvidedStorageNotice(QWidget *context, StorageReadyNotice &notice);

// The maker's pages named in the notice.
QString faqPageUrl();
QString providerGuidePageUrl();
QString supportPageUrl();

} // namespace halvane
