#include "mainwindow/temp_cleanup.h"

#include "platform/private_temp.h"

int removeLeftoverThumbnails(const QString &tempFolder)
{
    return removePrivateFiles(tempFolder, QStringLiteral("trv-"));
}
