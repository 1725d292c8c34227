#pragma once

#include <QWidget>

namespace halvane {

class PageAppBar;

// The description of the product under its logo on the About page.
QString productAboutText();

// "/about": the logo and name, what Halvane is, and the about and support section.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);
    PageAppBar *appBar() const { return m_bar; }

private:
    PageAppBar *m_bar = nullptr;
};

} // namespace halvane
