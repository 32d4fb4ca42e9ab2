/*
 * Pushes the wait cursor on construction and pops it in the destructor, so nested scopes stack.
 */
#include "app/wait_cursor.h"

#include <QApplication>

WaitCursorWhileReading::WaitCursorWhileReading()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursorWhileReading::~WaitCursorWhileReading()
{
    QApplication::restoreOverrideCursor();
}
