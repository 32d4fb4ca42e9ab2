#pragma once
// The release history shown in the about window: every released version, newest first,
// each line ended by a carriage return.

#include <QString>

QString releaseHistory();
