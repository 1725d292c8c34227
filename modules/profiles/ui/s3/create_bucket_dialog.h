#pragma once

#include <QDialog>

namespace halvane {

class FormTextField;
class S3ConnectFormState;

// "Create new bucket" of the S3 connect form: one name field ("bucketNameToCreate"), at least
// three characters; "Create" makes the bucket and puts it into the form's bucket field.
class CreateBucketDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CreateBucketDialog(S3ConnectFormState &form, QWidget *parent = nullptr);

    FormTextField *nameField() const { return m_name; }
    void reset();
    // Stays open on a failure (shown as a toast).
    void createBucket();

private:
    S3ConnectFormState &m_form;
    FormTextField *m_name;
};

} // namespace halvane
