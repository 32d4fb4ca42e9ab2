/*
 * Keeps the kept copies found at start-up in one static list until an intake takes them.
 */
#include "app/kept_copies_at_start.h"

#include <utility>

namespace {
QList<KeptCopyLeft> &held()
{
    static QList<KeptCopyLeft> copies;
    return copies;
}
} // namespace

void holdKeptCopiesLeft(const QString &tempFolder)
{
    // The copies held before are handed to releaseKeptCopiesLeft as the new ones replace them.
    releaseKeptCopiesLeft(std::exchange(held(), keptCopiesLeftBehind(tempFolder)));
}

QList<KeptCopyLeft> takeKeptCopiesLeft() { return std::exchange(held(), {}); }
