#pragma once

#include "core/settings/shared_enums.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace halvane {

// "API key": an optional name (at most 32 characters), the bucket the key is limited to (or
// all buckets) and the access type. "Generate" validates and reports the choice; the page
// creates the key and closes the dialog, or leaves it open after a failure.
class CreateAccessKeyDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxKeyNameLength = 32;

    CreateAccessKeyDialog(const QStringList &bucketNames, QWidget *parent = nullptr);

    QLineEdit *keyNameEdit() const { return m_name; }
    QComboBox *bucketBox() const { return m_bucket; }
    QPushButton *generateButton() const { return m_generate; }
    QRadioButton *accessButton(AccessType type) const;
    // The field's error, empty when it passed.
    QString keyNameError() const;

    // The saved form values ("keyName") after a valid Generate.
    const QMap<QString, QString> &values() const { return m_values; }
    // None for "All buckets".
    std::optional<QString> chosenBucket() const;
    AccessType chosenAccessType() const;

    // Validates the field; true when it passed (its error shows otherwise).
    bool validate();

Q_SIGNALS:
    void generateRequested();

private:
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_bucket = nullptr;
    QButtonGroup *m_access = nullptr;
    QPushButton *m_generate = nullptr;
    QMap<QString, QString> m_values;
};

} // namespace halvane
