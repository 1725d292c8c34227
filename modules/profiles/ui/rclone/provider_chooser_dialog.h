#pragma once

#include "profiles/ui/connection_screen_host.h"

#include <QDialog>
#include <QSet>
#include <QString>

class QListView;
class QPushButton;

namespace halvane {

class RcloneBridge;

// The back-end types the running rclone knows ("config/providers"), as its config types match
// them: each provider's prefix and its name, lower case without spaces.
QSet<QString> rcloneBackendTypes(RcloneBridge &bridge);

class ProviderListModel;

// "Choose provider": where a new connection starts. Each row hands over to its own screen: the
// hosted sign-in, the S3 connect form, an rclone back end's form or website login, or (through
// "Custom provider") pasted rclone configuration.
//
// Other screens open it with ProviderChooserDialog::open(parent).
class ProviderChooserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProviderChooserDialog(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);

    // Opens the chooser over the parent's window (deleted when closed) and gives it.
    static ProviderChooserDialog *open(
        QWidget *parent, ConnectionScreenHost host = ConnectionScreenHost::instance());

    ProviderListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QPushButton *customProviderButton() const { return m_custom; }

    // The tap on a row.
    void activateRow(int row);
    void openRcloneBackendForm(const QString &type);
    void loginRcloneBackendFromChooser(const QString &type);
    void openCustomProvider();

Q_SIGNALS:
    // The dialog a row or "Custom provider" opened in the chooser's place.
    void dialogOpened(QDialog *dialog);

private:
    ConnectionScreenHost m_host;
    ProviderListModel *m_model;
    QListView *m_list;
    QPushButton *m_custom;
    bool m_handedOver = false;
};

} // namespace halvane
