#pragma once

#include <QDialog>

namespace halvane {

class FormTextField;
class S3ConnectFormState;

// "Set custom region": the region the next list, create or connect action signs for.
class CustomRegionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomRegionDialog(S3ConnectFormState &form, QWidget *parent = nullptr);

    FormTextField *regionField() const { return m_region; }
    void reset();
    void saveCustomRegion();

private:
    S3ConnectFormState &m_form;
    FormTextField *m_region;
};

} // namespace halvane
