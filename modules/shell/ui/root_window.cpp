/*
 * Builds the main window's starting content: a central widget showing the product name in large
 * bold type.
 */
#include "shell/ui/root_window.h"

#include "core/update/app_version.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

RootWindow::RootWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(productName());
    resize(1100, 720);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(productName(), central);
    title->setObjectName(QStringLiteral("rootTitle"));
    QFont font = title->font();
    // Scales the label's own size, so a 9 point default becomes 18.
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the title vertically centred at any window height.
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    setCentralWidget(central);
}

} // namespace halvane
