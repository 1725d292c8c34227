#pragma once

#include <QMainWindow>

namespace halvane {

// The application's main window: the frame every screen of the shell lives in.
class RootWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit RootWindow(QWidget *parent = nullptr);
};

} // namespace halvane
