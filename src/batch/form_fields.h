#pragma once
// The fields of the form whose text becomes tag values, each with its caption, so that a
// value can be named by the field it was typed in.

#include "batch/batch_job.h"

#include <QStringList>
#include <span>

struct FormField {
    QString BatchJob::*field;
    QString (*label)(const QString &);
};

// The text fields that each give their own value (caption to comment).
std::span<const FormField> formTextFields();
// The four lens numbers, which together make one value.
std::span<const FormField> lensNumberFields();

// The descriptive arguments the form gives (caption, artist, copyright, camera, lens,
// keywords, document name, comment), composed as the batch composes them.
QStringList formTagArguments(const BatchJob &job);
