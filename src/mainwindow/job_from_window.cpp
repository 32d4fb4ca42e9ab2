/*
 * Reads the main window's form into a BatchJob and writes the date fields back to it, finding
 * every control by its object name. The text helper reads line edits, combo boxes and both kinds
 * of text edit, and the checked helper reads any button. A missing control or one of another kind
 * reads as an empty text or as unchecked, so the job gets blanks rather than failing. The shared
 * name tables tie each index of setTo and shift to the same control in both directions.
 */
#include "mainwindow/job_from_window.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Index i here is index i of job.setTo or job.shift, both when reading and when writing, so the
// order of names is part of the job's layout; the lengths match the loop bounds 7 and 5.
const char *const kSetToNames[7] = {"EditYear", "EditMonth", "EditDay", "EditHour", "EditMinute", "EditSecond",
                                    "EditSubSecond"};
const char *const kShiftNames[5] = {"EditDay1", "EditHour1", "EditMinute1", "EditSecond1", "EditSubSecond1"};

QWidget *control(const QWidget *window, const char *name)
{
    // A null window gives a null control, so every helper below then reads an empty text or false
    // and writes nothing.
    return window ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
}

QString text(const QWidget *window, const char *name)
{
    QWidget *w = control(window, name);
    // The kinds are tried in this order; a combo box gives its current text, and any other widget
    // kind gives an empty QString.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

bool checked(const QWidget *window, const char *name)
{
    // A control that is missing or is not a button counts as unchecked.
    auto *b = qobject_cast<QAbstractButton *>(control(window, name));
    return b && b->isChecked();
}

void setText(QWidget *window, const char *name, const QString &value)
{
    QWidget *w = control(window, name);
    // Only line edits and combo boxes are written; other kinds keep their text. A control whose
    // text already equals the value is not set again.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (e->text() != value)
            e->setText(value);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->currentText() != value)
            c->setEditText(value);
    }
}

} // namespace

BatchJob readJobFromForm(const QWidget *w)
{
    BatchJob job;
    job.caption = text(w, "EditCaption");
    job.artist = text(w, "EditArtist");
    job.copyright = text(w, "EditCopyright");
    job.docname = text(w, "EditDocname");
    job.comment = text(w, "EditComment");
    job.rename = checked(w, "CheckBoxRename");
    job.autoFillDocname = checked(w, "CheckBoxAutoFill");
    job.autoFillCaption = checked(w, "CheckBoxAutoFill1");
    job.overwrite = checked(w, "CheckBoxOverwrite");
    for (int i = 0; i < 7; ++i)
        job.setTo[i] = text(w, kSetToNames[i]);
    for (int i = 0; i < 5; ++i)
        job.shift[i] = text(w, kShiftNames[i]);
    job.filenamePattern = text(w, "EditFilenamePattern");
    job.exifDateField = text(w, "EditEXIFdate");
    job.createDateTags = checked(w, "CheckBoxCreateDate");
    job.preserve = checked(w, "CheckBoxPreserve");
    job.modifyDateFile = checked(w, "CheckBoxModifyDateFile");
    job.createDateFile = checked(w, "CheckBoxCreateDateFile");
    job.keywords = text(w, "EditKeyword");
    job.keywordsAppend = checked(w, "RadioAppend");
    job.removeKeywords = checked(w, "CheckBoxRemove");
    job.latitude = text(w, "GeoLatitude");
    job.longitude = text(w, "GeoLongitude");
    job.elevation = text(w, "GeoElevation");
    job.cameraMake = text(w, "CameraMake");
    job.cameraModel = text(w, "CameraModel");
    job.extraInfo = text(w, "EditExtraInfo");
    job.lensMake = text(w, "LensMake");
    job.lensModel = text(w, "LensModel");
    job.focalMin = text(w, "LensFocalMin");
    job.focalMax = text(w, "LensFocalMax");
    job.apertureMin = text(w, "LensApertureFMin");
    job.apertureMax = text(w, "LensApertureFMax");

    // The free-tag grid: name, operator and value in columns 0 to 2 of its model.
    if (auto *grid = qobject_cast<QAbstractItemView *>(control(w, "EditOwnTags")); grid && grid->model()) {
        const QAbstractItemModel *m = grid->model();
        // A column that the model lacks reads as empty, so a two-column model gives entries of
        // name, operator and "".
        const auto cell = [m](int row, int column) {
            return column < m->columnCount() ? m->index(row, column).data(Qt::DisplayRole).toString() : QString();
        };
        // Each model row becomes one entry, rows with empty cells included, in the model's row
        // order.
        for (int row = 0; row < m->rowCount(); ++row)
            job.ownTags.append({cell(row, 0), cell(row, 1), cell(row, 2)});
    }
    return job;
}

// Writes back all 7 set-to fields and all 5 shift fields from the job, through the same name
// tables that readJobFromForm uses.
void writeDateFieldsToForm(QWidget *w, const BatchJob &job)
{
    for (int i = 0; i < 7; ++i)
        setText(w, kSetToNames[i], job.setTo[i]);
    for (int i = 0; i < 5; ++i)
        setText(w, kShiftNames[i], job.shift[i]);
}
