#include "batch/batch_state.h"

#include "app/app.h"

QString passProgressPrefix(qint64 fileIndex, qint64 lastFile)
{
    return QString::number(fileIndex + 1) + QLatin1Char(' ') + App::ltMsgXofY() + QLatin1Char(' ')
        + QString::number(lastFile + 1) + QStringLiteral(": ");
}
