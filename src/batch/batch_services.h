#pragma once
// What the batch uses of the rest of the application, gathered in one place so a batch
// can run against the real services or against recording stand-ins in tests.

#include <QString>
#include <QStringList>
#include <functional>

class ExifToolSession;

struct BatchServices {
    std::function<void(const QStringList &)> notify;                     // headline, detail
    // The metadata reader, run on the batch's ExifTool session.
    std::function<QStringList(ExifToolSession &session, qint64 row, const QString &tag)> readExif;
    std::function<void(const QString &)> showProblems;                   // modal, one OK button
    std::function<void()> showProgress;                                  // non-blocking, no button
    std::function<void()> closeMessage;
    std::function<void()> resetFileList;                                 // after a normal end
};

// The application's own services.
BatchServices applicationBatchServices();

// Tests replace the services a batch started from the window uses (empty: the real ones).
void setBatchServicesForTesting(const std::function<BatchServices()> &make);
BatchServices currentBatchServices();
