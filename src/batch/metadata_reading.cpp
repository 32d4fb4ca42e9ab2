/*
 * Gets the reader's recorded failure text for a file by its name.
 */
#include "batch/metadata_reading.h"

#include "app/app.h"

#include <QFileInfo>

QString lastReadingFailure(const QString &path)
{
    return listingCutText(QFileInfo(path).fileName(), app().metaCut);
}
