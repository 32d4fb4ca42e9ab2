#pragma once
// The application's own pictures, loaded from the resources once and then shared.
// Each returns a null pixmap when the picture cannot be loaded (tried again next time).

#include <QPixmap>

QPixmap iconrond();      // the application icon, large (about window)
QPixmap build1();        // the Process button
QPixmap reload();        // the Start over button
QPixmap iconrondklein(); // the application icon, small (message and preset-name dialogs)
