#include "batch/safety_copy_text.h"

#include "app/app.h"

QString safetyCopyFailureText(const SnapshotFailure &failure)
{
    switch (failure.kind) {
    case SnapshotFailure::Kind::NoFolder:
        return App::ltErrorSafetyCopyNoFolder().arg(failure.reason);
    case SnapshotFailure::Kind::NoRoom:
        return App::ltErrorSafetyCopyNoRoom().arg(failure.folder, failure.reason);
    case SnapshotFailure::Kind::FileChanged:
        return App::ltErrorSafetyCopyChanged();
    case SnapshotFailure::Kind::Failed:
        break;
    }
    return App::ltErrorSafetyCopyFailed().arg(failure.reason);
}
