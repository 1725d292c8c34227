#pragma once

#include <QString>
#include <QWidget>

#include <exception>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace halvane {

class PageAppBar;

// The shown text of a failure, without the "Exception: " prefix.
QString accountFailureText(std::exception_ptr failure);

// The hosted-API screens' failure: an error toast with the prefix and the text, and the same
// line at WARNING on "instance".
void showApiFailure(const QString &prefix, std::exception_ptr failure);

// A page of the account screens: the title bar over a stack of bodies (error, spinner, empty
// state, list). The list body is a scrolling column that tiles are added to.
class AccountListPage : public QWidget
{
    Q_OBJECT

public:
    PageAppBar *appBar() const { return m_bar; }
    // The column of the list body; tiles go before its final stretch.
    QVBoxLayout *listColumn() const { return m_column; }
    // Removes every tile of the list body.
    void clearList();
    void addTile(QWidget *tile);

protected:
    AccountListPage(const QString &title, QWidget *parent);
    void showBody(QWidget *body);
    QStackedWidget *m_body = nullptr;

private:
    PageAppBar *m_bar = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_column = nullptr;

protected:
    QWidget *m_list = nullptr;
};

// A tile's title and subtitle, selectable like the Part's rows.
QLabel *selectableLabel(const QString &text, QWidget *parent, bool title);

} // namespace halvane
