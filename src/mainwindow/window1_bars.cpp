// The application's menu bar and toolbar in the main window.
#include "mainwindow/window1.h"

void Window1::installMenuBar() {}

void Window1::installToolbar() {}
