/*
 * Turns a failed safety copy into the message the user sees, choosing the text by the failure's
 * kind and filling in its folder or reason.
 */
#include "batch/safety_copy_text.h"

#include "app/app_texts.h"

QString safetyCopyFailureText(const SnapshotFailure &failure)
{
    switch (failure.kind) {
    case SnapshotFailure::Kind::NoFolder:
        return AppTexts::ltErrorSafetyCopyNoFolder().arg(failure.reason);
    case SnapshotFailure::Kind::NoRoom:
        return AppTexts::ltErrorSafetyCopyNoRoom().arg(failure.folder, failure.reason);
    case SnapshotFailure::Kind::FileChanged:
        return AppTexts::ltErrorSafetyCopyChanged();
    case SnapshotFailure::Kind::Failed:
        // Failed shares the generic message with any kind the switch does not name.
        break;
    }
    return AppTexts::ltErrorSafetyCopyFailed().arg(failure.reason);
}
