/*
 * Ignores SIGXFSZ process-wide, so a write over the size limit fails with EFBIG instead.
 */
#include "platform/file_size_signal.h"

#include <csignal>

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
