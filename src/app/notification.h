#pragma once
// Posts a desktop notification: args[0] is the headline, args[1] the detail line.
// Fire and forget: the call never waits for the notification service and never fails.

#include <QStringList>

void notification(const QStringList &args);
