#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class PageAppBar;

// The description of the product under its logo on the About page.
QString productAboutText();

// "/about": the logo and name, what Halvane is, and the about and support section.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    // The support section at the bottom (from the settings); the version footer without one.
    explicit AboutPage(
        std::function<QWidget *(QWidget *parent)> supportSection = {}, QWidget *parent = nullptr);
    PageAppBar *appBar() const { return m_bar; }

private:
    PageAppBar *m_bar = nullptr;
};

} // namespace halvane
