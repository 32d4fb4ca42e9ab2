#include "mainwindow/temp_cleanup.h"

#include "platform/background_removal.h"
#include "platform/instance_temp.h"
#include "platform/private_temp.h"

int removeLeftoverTempFiles(const QString &tempFolder)
{
    const QString prefix = QStringLiteral("trv-");
    return removePrivateFiles(tempFolder, prefix) + removeUnheldPrivateFolders(tempFolder, prefix);
}

void removeTempFilesAtEnd(const QString &tempFolder)
{
    // What was handed over for removal goes first: the folder is then empty, and is released.
    finishBackgroundRemovals();
    removeLeftoverTempFiles(tempFolder);
    releaseInstanceTempFolder();
}
