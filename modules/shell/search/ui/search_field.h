#pragma once

#include <QLineEdit>

namespace halvane {

class SearchCriteria;

// The search text in the app bar: typing searches from 3 characters on, Enter at any length.
class SearchField : public QLineEdit
{
    Q_OBJECT

public:
    SearchField(SearchCriteria &criteria, QWidget *parent = nullptr);
};

} // namespace halvane
