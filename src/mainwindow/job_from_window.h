#pragma once
// Reading the job from the main window's form, and writing the normalised numbers back.
// Controls are found by their names, so this does not depend on their widget kinds.

#include "batch/batch_job.h"

class QWidget;

BatchJob readJobFromForm(const QWidget *window);
// The set-to and shift rows as the checks left them.
void writeDateFieldsToForm(QWidget *window, const BatchJob &job);
