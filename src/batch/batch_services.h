#pragma once
// What the batch uses of the rest of the application, gathered in one place so a batch
// can run against the real services or against recording stand-ins in tests.

#include "batch/batch_job.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ExifToolSession;

struct BatchServices {
    std::function<void(const QStringList &)> notify;                     // headline, detail
    // The metadata reader, run on the batch's ExifTool session with the batch's search orders.
    std::function<QStringList(ExifToolSession &session, qint64 row, const QString &tag,
                              const ListingSearchOrder &order)>
        readExif;
    std::function<void(const QString &)> showProblems;                   // modal, one OK button
    std::function<void()> showProgress;                                  // non-blocking, no button
    std::function<void()> closeMessage;
    std::function<void(const QString &)> showAfterBatch;                 // a message once the batch has ended
    std::function<void()> resetFileList;                                 // after a normal end

    // What the batch shows in the window that started it; nothing while no window shows the
    // batch, or once that window has gone.
    std::function<void(const QString &)> showStatus = [](const QString &) {};  // the status line
    // The file list focused, scrolled to its top and redrawn, before the first file.
    std::function<void()> showListTop = [] {};
    // The row selected and redrawn; `top`, when given, is the row scrolled to the list's top.
    std::function<void(qint64 row, std::optional<qint64> top)> showRow = [](qint64, std::optional<qint64>) {};
    // The set-to and shift rows written back to the form as the checks left them.
    std::function<void(const BatchJob &)> writeDateFields = [](const BatchJob &) {};
};

// The application's own services.
BatchServices applicationBatchServices();

// The settings a batch reads, as the application holds them now.
BatchSettings applicationBatchSettings();

// Tests replace the services a batch started from the window uses (empty: the real ones).
void setBatchServicesForTesting(const std::function<BatchServices()> &make);
BatchServices currentBatchServices();
