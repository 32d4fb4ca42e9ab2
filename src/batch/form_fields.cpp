/*
 * Two fixed tables pair each BatchJob text member with the App function that gives its caption,
 * and the two span accessors hand them out. formTagArguments builds the form's descriptive
 * arguments by running the batch's own composers.
 */
#include "batch/form_fields.h"

#include "app/app.h"
#include "batch/tag_args.h"

namespace {

constexpr FormField kFormFields[] = {
    {&BatchJob::caption, &App::ltTab0CapDesc},       {&BatchJob::artist, &App::ltTab0Artist},
    {&BatchJob::copyright, &App::ltTab0Copyright},   {&BatchJob::cameraMake, &App::ltTab3CameraMake},
    {&BatchJob::cameraModel, &App::ltTab3CameraModel}, {&BatchJob::extraInfo, &App::ltTab3CameraExtra},
    {&BatchJob::lensMake, &App::ltTab3LensMake},     {&BatchJob::lensModel, &App::ltTab3LensModel},
    {&BatchJob::keywords, &App::ltTab2Keywords},     {&BatchJob::docname, &App::ltTab0DocName},
    {&BatchJob::comment, &App::ltTab0Comment},
};

constexpr FormField kLensNumberFields[] = {
    {&BatchJob::focalMin, &App::ltTab3LensMinF},
    {&BatchJob::apertureMin, &App::ltTab3LensMaxA1},
    {&BatchJob::focalMax, &App::ltTab3LensMaxF},
    {&BatchJob::apertureMax, &App::ltTab3LensMaxA2},
};

} // namespace

std::span<const FormField> formTextFields() { return kFormFields; }
std::span<const FormField> lensNumberFields() { return kLensNumberFields; }

QStringList formTagArguments(const BatchJob &job)
{
    // A fresh BatchState is used so that composing here leaves the batch's real state untouched.
    // Only its args survive, holding whatever the two composers append, in call order.
    BatchState scratch;
    addCaptionArgs(job, scratch);
    addCameraKeywordArgs(job, scratch);
    return scratch.args;
}
