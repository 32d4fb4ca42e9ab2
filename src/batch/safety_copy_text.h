#pragma once
// What the user is told when a file that is written in several steps gets no safety copy, and
// is therefore not written.

#include "platform/file_snapshot.h"

#include <QString>

QString safetyCopyFailureText(const SnapshotFailure &failure);
