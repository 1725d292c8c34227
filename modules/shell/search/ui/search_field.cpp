/*
 * Connects a frameless line edit to the search criteria: edits and Enter are passed on, and the
 * criteria decide whether to search.
 */
#include "shell/search/ui/search_field.h"

#include "shell/entryactions/search_criteria.h"

namespace halvane {

SearchField::SearchField(SearchCriteria &criteria, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("searchField"));
    setAccessibleName(QStringLiteral("Search"));
    setPlaceholderText(criteria.hint());
    setFrame(false);
    QFont hintFont = font();
    hintFont.setPointSize(18);
    hintFont.setWeight(QFont::Normal);
    setFont(hintFont);
    // Part of the bar: no box of its own.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    // textEdited is not emitted for changes made by code, so clear() leaves the criteria
    // untouched. They are captured by reference and must live as long as the field can emit.
    connect(this, &QLineEdit::textEdited, this, [&criteria](const QString &text) { criteria.onTextChanged(text); });
    connect(this, &QLineEdit::returnPressed, this, [this, &criteria] { criteria.onSubmitted(text()); });
}

} // namespace halvane
