#pragma once
// A run that ExifTool ends with a failing exit code and no word (its warnings are silenced,
// and a value it rejects is only a warning: with nothing left to write it fails without
// saying why). The user is told what the run carried, and what became of the file, as far
// as that was measured.

#include "platform/file_identity.h"

#include <QStringList>
#include <optional>

// The values a run's arguments carry ("-Name=value", "-Name+=value", ...): each as
// "Name = value", "Name += value" ..., on a line of its own that shows the value whole (a line
// break in it as \n, see displayedName).
QStringList carriedValues(const QStringList &arguments);

// Why a run that ended with `exitCode` and printed nothing failed, for the user: what became
// of the file the path names (`before` and `after` the run; nothing is claimed where either is
// missing; it was not written only where nothing about it changed), and the values the run
// carried.
QString silentFailureText(int exitCode, const QStringList &arguments, const std::optional<FileIdentity> &before,
                          const std::optional<FileIdentity> &after);
