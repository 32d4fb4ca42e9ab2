#pragma once
// The application object: the one place that holds the state every window shares.
// Windows and the batch engine read and write these members directly; the methods
// below are thin entry points whose logic lives in plain functions beside them.

#include "app/app_texts.h"
#include "app/tag_reading.h"

#include <QString>
#include <QStringList>
#include <QList>
#include <memory>

class ExifToolSession;
struct Intake;
struct LeftOutPath;
struct ListingSearchOrder;

// The localized texts come with it (App::ltX).
class App : public AppTexts {
public:
    // Version data.
    static constexpr int MajorVersion = 11;
    static constexpr int MinorVersion = 2;
    static constexpr int BugVersion = 0;
    static constexpr int NonReleaseVersion = 0;
    static constexpr int StageCode = 3;
    static QString Version() { return QStringLiteral("11.2"); }
    static QString LongVersion() { return QStringLiteral("11.2.0 (Linux)"); }

    // --- Shared state (creation values: empty, 0, false) ---
    QStringList adrBook;
    bool alwAdrbook = false;
    qint64 appVersion = 0;
    QStringList metaLines;
    // Whether the last reading stopped at its time or output limit, set with metaLines: the
    // listing is then empty, and the file's tags are unknown rather than absent.
    ListingCut metaCut = ListingCut::None;
    QStringList exifTags;
    // The group names a tag name may be prefixed with ("XMP-dc", "EXIF"), lower-cased and
    // sorted; learned at start-up together with exifTags.
    QStringList exifGroups;
    // ExifTool's shortcuts, names that stand for several tags ("alldates"), lower-cased and
    // sorted; learned with exifTags.
    QStringList exifShortcuts;
    bool isProcessing = false;
    qint64 isStatic = 0;
    QStringList last10artists, last10CameraMakes, last10CameraModels, last10copyrights,
        last10docnames, last10EditEXIFdates, last10EditExtraInfos, last10FilenamePatterns,
        last10LensApertureFMaxs, last10LensApertureFMins, last10LensFocalMaxs,
        last10LensFocalMins, last10LensMakes, last10LensModels;
    qint64 msgOK = 0;
    qint64 osversion = 0;
    QString osversionText;
    QString pathTodcraw;
    QString pathToExiftool;
    QString pathToffmpeg;
    QString pathToGetfile;
    QString pathToSetfile;
    QString pathToTemp;
    QList<qint64> previewWin;
    qint64 removeData = 0;
    QStringList setArtist;
    QStringList setCamera;
    QStringList setCoords;
    QStringList setDates;
    QString setDigits;
    QStringList setKeywords;
    QStringList setNumbers;
    QStringList setOwnTags;
    // Set when the preference file existed but could not be read: it is then not
    // overwritten during this run, so the settings in it are not lost.
    bool prefsFileUnreadable = false;
    QStringList theFiles;
    qint64 useDate = 0;

    // --- Operations ---
    // Start-up: the opening event. Returns false when the application must quit
    // (no usable ExifTool, its writable-tag list could not be read, or the user quit while
    // start-up waited for that list).
    bool Event_Opening();
    // Files delivered from outside (command line, a second instance). Refused while
    // a batch runs or start-up holds the window; returns whether they were taken. What they
    // left out goes to `leftOut` too, when given, for the second start to say.
    bool Event_OpenDocuments(const QStringList &paths, QList<LeftOutPath> *leftOut = nullptr);
    // Tells the user, once no modal window is open, what an intake left out, each path with
    // its reason; nothing when it left nothing out.
    void noticeLeftOut(const Intake &taken);

    // Binds the five commands above to their menu items by name (once, at early start-up).
    static void bindMenuHandlers();
    bool _About_Action();
    bool _FileOpenFile_Action();
    bool _FileOpenFolder_Action();
    bool _HelpHelp_Action();
    bool _Preferences_Action();

    void arrangeKeywords();
    static QString convertKeywords(const QString &text);
    static QString sortKeywords(const QString &text);
    static QString splitKeywords(const QString &text, const QString &separator);

    // Tool discovery: each returns whether a usable tool was found.
    bool GetPathExiftool(const QString &tryFirst);
    bool GetPathFfmpeg(const QString &tryFirst);
    bool GetPathLibraw(const QString &tryFirst);

    void initFields(const QString &mode);
    void initSidebar();
    // Reads ("R") or writes ("S") the preference file; false when a write failed (the
    // failure has been reported and the old file stays).
    bool Preferences(const QString &mode);
    void processBatch();
    // Runs on the batch's ExifTool session when one is given, otherwise on its own. A run that
    // ends early lists nothing: its output may be cut anywhere. On the batch's session ExifTool
    // is asked only for the tags the reading looks at (see tag_reading.h); a reading of its own
    // lists every tag.
    QStringList readEXIF(int row, const QString &tagName, ExifToolSession *session = nullptr);
    // The same with the given search orders (a batch's, taken when it started).
    QStringList readEXIF(int row, const QString &tagName, ExifToolSession *session, const ListingSearchOrder &order);
    void showMessage(const QString &text, const QString &mode);

    // The single instance. Tests call reset() to start again from creation values.
    static App &instance();
    static void reset();

private:
    App() = default;
    static std::unique_ptr<App> s_instance;
};

// Short accessor used throughout: app().theFiles, app().showMessage(...).
inline App &app() { return App::instance(); }
