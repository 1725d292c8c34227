#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QPushButton;

namespace halvane {

class S3ConnectFormState;

// "Select bucket": the endpoint's buckets in a drop-down; choosing one closes the dialog with it,
// "Import all" stores a profile per bucket and closes it without a choice.
class BucketChooserDialog : public QDialog
{
    Q_OBJECT

public:
    BucketChooserDialog(const QStringList &bucketNames, S3ConnectFormState &form, QWidget *parent = nullptr);

    const std::optional<QString> &chosenBucket() const { return m_chosen; }
    QComboBox *bucketList() const { return m_list; }
    QPushButton *importAllButton() const { return m_importAll; }

    void choose(int index);
    void importAllBuckets();

Q_SIGNALS:
    void imported(int count);

private:
    QStringList m_names;
    S3ConnectFormState &m_form;
    QComboBox *m_list;
    QPushButton *m_importAll;
    std::optional<QString> m_chosen;
};

} // namespace halvane
