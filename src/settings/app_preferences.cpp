// The application object's side of the preference file: it copies the settings between
// the application object and a snapshot, and reports file problems to the user.
#include "app/app.h"
#include "app/message_after_batch.h"
#include "settings/preference_file.h"
#include "settings/preference_format.h"

#include <array>
#include <tuple>

namespace {

// The recent-entry lists, in the file's order (RecentListNames).
const std::array<QStringList App::*, RecentListCount> RecentListMembers = {
    &App::last10docnames,        &App::last10artists,          &App::last10copyrights,
    &App::last10EditEXIFdates,   &App::last10FilenamePatterns, &App::last10CameraMakes,
    &App::last10CameraModels,    &App::last10EditExtraInfos,   &App::last10LensMakes,
    &App::last10LensModels,      &App::last10LensFocalMins,    &App::last10LensFocalMaxs,
    &App::last10LensApertureFMins, &App::last10LensApertureFMaxs};

// A setting as the application object holds it and as the snapshot does.
template <typename T>
struct Field {
    T App::*own;
    T PreferenceValues::*kept;
};

// Every other setting the file keeps, beside the recent-entry lists above.
const auto Fields = std::make_tuple(
    Field<QStringList>{&App::setArtist, &PreferenceValues::setArtist},
    Field<QStringList>{&App::setKeywords, &PreferenceValues::setKeywords},
    Field<bool>{&App::alwAdrbook, &PreferenceValues::alwAdrbook},
    Field<QStringList>{&App::setCoords, &PreferenceValues::setCoords},
    Field<QStringList>{&App::setCamera, &PreferenceValues::setCamera},
    Field<QStringList>{&App::setDates, &PreferenceValues::setDates},
    Field<QStringList>{&App::setNumbers, &PreferenceValues::setNumbers},
    Field<QString>{&App::setDigits, &PreferenceValues::setDigits},
    Field<QStringList>{&App::setOwnTags, &PreferenceValues::setOwnTags},
    Field<QString>{&App::pathToExiftool, &PreferenceValues::pathToExiftool},
    Field<QString>{&App::pathToffmpeg, &PreferenceValues::pathToffmpeg},
    Field<QString>{&App::pathTodcraw, &PreferenceValues::pathTodcraw});

// Calls `copy(own, kept)` for every setting, the application object's and the snapshot's side
// by side. Copying in and copying out both walk these tables, so neither can miss a field that
// the other copies.
template <typename AppSide, typename Snapshot, typename Copy>
void eachSetting(AppSide &a, Snapshot &v, Copy copy)
{
    std::apply([&](const auto &...field) { (copy(a.*field.own, v.*field.kept), ...); }, Fields);
    for (int i = 0; i < RecentListCount; ++i)
        copy(a.*RecentListMembers[i], v.recentLists[i]);
}

PreferenceValues snapshot(const App &a)
{
    PreferenceValues v;
    eachSetting(a, v, [](const auto &own, auto &kept) { kept = own; });
    return v;
}

void apply(const PreferenceValues &v, App &a)
{
    eachSetting(a, v, [](auto &own, const auto &kept) { own = kept; });
}

// Writes the file; a failure is shown with `message` (path and reason filled in). During a
// batch (a page change of the form writes the settings) the message waits for its end.
bool writeReported(const QString &path, const QString &text, const QString &message)
{
    const QString error = writePreferenceFile(path, text);
    if (error.isEmpty())
        return true;
    // Every page change of the batch may fail the same way: the user is told once, after it.
    showMessageAfterBatch(message.arg(path, error));
    return false;
}

} // namespace

bool App::Preferences(const QString &mode)
{
    const QString m = mode.toLower();
    if (m == QLatin1String("s")) {
        // A file that could not be read at start-up may still hold the user's presets.
        if (prefsFileUnreadable)
            return true;
        return writeReported(preferenceFilePath(), writePreferenceText(snapshot(*this)),
                             App::ltMsgPrefsWrite());
    }
    if (m != QLatin1String("r"))
        return true;

    alwAdrbook = true;
    const QString path = preferenceFilePath();
    PreferenceValues values = snapshot(*this);
    values.alwAdrbook = true;
    bool ok = true;
    QString text;
    const PreferenceFileLookup lookup = lookUpPreferenceFile(path);
    if (lookup.missing) {
        // First start: write the default file and read the same text back. There is no
        // earlier file that a failure could have kept.
        text = defaultPreferenceText();
        ok = writeReported(path, text, App::ltMsgPrefsCreate());
    } else {
        const FileReadResult read =
            lookup.error.isEmpty() ? readPreferenceFile(path) : FileReadResult{std::nullopt, lookup.error};
        if (read.text) {
            text = *read.text;
        } else {
            // Reported once; no later save of this run may replace the user's file.
            prefsFileUnreadable = true;
            showMessage(App::ltMsgPrefsRead().arg(path, read.error), QString());
        }
    }
    readPreferenceText(text, values);
    apply(values, *this);
    return ok;
}
