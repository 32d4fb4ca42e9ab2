#include "mainwindow/temp_cleanup.h"

#include "platform/private_temp.h"

int removeLeftoverTempFiles(const QString &tempFolder)
{
    return removePrivateFiles(tempFolder, QStringLiteral("trv-"));
}
