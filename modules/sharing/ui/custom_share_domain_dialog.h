#pragma once

#include "profiles/storage_profile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace halvane {

class ProfileController;

// "Set custom domain": the host share links of the profile use instead of its endpoint.
class CustomShareDomainDialog : public QDialog
{
    Q_OBJECT

public:
    CustomShareDomainDialog(StorageProfile profile, ProfileController *profiles, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *saveButton() const { return m_save; }
    // The dialog's value: none after "Reset".
    std::optional<QString> value() const { return m_value; }

Q_SIGNALS:
    void saved(const StorageProfile &profile);

private:
    void save();

    StorageProfile m_profile;
    ProfileController *m_profiles;
    std::optional<QString> m_value;
    QLineEdit *m_field;
    QPushButton *m_reset;
    QPushButton *m_save;
};

} // namespace halvane
