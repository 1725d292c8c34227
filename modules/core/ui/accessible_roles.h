#pragma once

#include <functional>

class QStackedWidget;
class QWidget;

namespace halvane {

// A widget drawn as a row or a tap area that a pointer or keys press: assistive technology meets
// it as a button whose press action runs `press`.
void exposeAsButton(QWidget *widget, std::function<void()> press);

// A stack of pages of which only the current one is on screen: assistive technology meets that
// page alone, never the ones it covers.
void exposeCurrentPageOnly(QStackedWidget *stack);

} // namespace halvane
