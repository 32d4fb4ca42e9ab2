// The argument vectors composed from the form and per file.
#include "app/app.h"
#include "batch/file_args.h"
#include "batch/number_text.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"

#include "qt_printers.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {
// Builds a QStringList from UTF-8 C strings in the given order. An empty braced list gives an
// empty list, which the cases below use as "no arguments".
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}
} // namespace

TEST(DescriptiveArgs, CaptionArtistCopyrightWithSignsReplaced)
{
    BatchJob job;
    job.caption = QStringLiteral("  \u00a9 \"x\" \\ ");
    job.artist = QStringLiteral("Jo $HOME `id`");
    job.copyright = QStringLiteral("\u00a9 2024 Jo \u00ae");
    BatchState s;
    addCaptionArgs(job, s);
    const QString c = QStringLiteral("Copyright (c) \"x\" \\");
    const QString r = QStringLiteral("Copyright (c) 2024 Jo Registered Trademark (r)");
    EXPECT_EQ(s.args, (QStringList{"-caption-abstract=" + c, "-description=" + c, "-imagedescription=" + c,
                                   "-title=" + c, "-about=" + c, "-xptitle=" + c, "-xpsubject=" + c,
                                   "-artist=Jo $HOME `id`", "-author=Jo $HOME `id`", "-creator=Jo $HOME `id`",
                                   "-by-line=Jo $HOME `id`", "-ownername=Jo $HOME `id`", "-copyright=" + r,
                                   "-copyrightnotice=" + r, "-rights=" + r}));

    // Without a copyright the sign stays; blanks only is no value.
    BatchJob plain;
    plain.caption = QStringLiteral("\u00a9");
    plain.artist = QStringLiteral("   ");
    BatchState p;
    addCaptionArgs(plain, p);
    // Only the caption's seven tags are written: the artist made of blanks adds nothing.
    EXPECT_EQ(p.args.size(), 7);
    EXPECT_EQ(p.args.first(), QStringLiteral("-caption-abstract=\u00a9"));
}

TEST(DescriptiveArgs, CameraLensKeywordsDocnameComment)
{
    // Each case pairs a job with the exact vector that addCameraKeywordArgs must append to an
    // empty state. The name labels a failing case.
    struct Case {
        const char *name;
        BatchJob job;
        QStringList expected;
    };
    // The model is set but the make is not, so CameraLabel starts with ", ". Lens joins the lens
    // make with an empty lens model, giving "Fu, ". LensInfo joins both ranges as "24-70mm
    // f/2.8-4".
    BatchJob camera;
    camera.cameraModel = QStringLiteral("X100");
    camera.lensMake = QStringLiteral("Fu");
    camera.focalMin = QStringLiteral("24");
    camera.focalMax = QStringLiteral("70");
    camera.apertureMin = QStringLiteral("2.8");
    camera.apertureMax = QStringLiteral("4");
    // A maximum of "0" falls back to the minimum, and so does a missing one: 50 and 0 give
    // 50-50mm, and an aperture of 1.8 alone gives f/1.8-1.8.
    BatchJob lensDefaults;
    lensDefaults.focalMin = QStringLiteral("50");
    lensDefaults.focalMax = QStringLiteral("0");
    lensDefaults.apertureMin = QStringLiteral("1.8");
    // A focal minimum that does not read as a number drops LensInfo entirely, even though an
    // aperture is given.
    BatchJob noFocal;
    noFocal.focalMin = QStringLiteral("abc");
    noFocal.apertureMin = QStringLiteral("2");
    // With a focal length and no apertures, both aperture sides stay empty, giving "f/-".
    BatchJob onlyFocal;
    onlyFocal.focalMin = QStringLiteral("35");
    BatchJob remove;
    remove.removeKeywords = true;
    BatchJob docname;
    docname.docname = QStringLiteral(" Doc ");
    docname.comment = QStringLiteral("line 1\nline 2");
    // When renaming, docname is the rename pattern, so no -documentname is written. Without
    // renaming, " Doc " is trimmed to "Doc", while the comment keeps its line break.
    BatchJob docnameRename = docname;
    docnameRename.rename = true;

    const Case cases[] = {
        {"camera and lens", camera,
         L({"-model=X100", "-CameraLabel=, X100", "-LensMake=Fu", "-Lens=Fu, ", "-LensInfo=24-70mm f/2.8-4"})},
        {"lens defaults", lensDefaults, L({"-LensInfo=50-50mm f/1.8-1.8"})},
        {"no focal length", noFocal, {}},
        {"only focal length", onlyFocal, L({"-LensInfo=35-35mm f/-"})},
        {"remove keywords", remove, L({"-keywords=", "-subject="})},
        {"document name and comment", docname,
         L({"-documentname=Doc", "-usercomment=line 1\nline 2", "-xpcomment=line 1\nline 2"})},
        {"document name is the rename pattern", docnameRename, L({"-usercomment=line 1\nline 2", "-xpcomment=line 1\nline 2"})},
    };
    for (const Case &c : cases) {
        BatchState s;
        // gpsText is set to a value before every call, so the check below shows that
        // addCameraKeywordArgs clears it each time.
        s.gpsText = QStringLiteral("stale");
        addCameraKeywordArgs(c.job, s);
        EXPECT_EQ(s.args, c.expected) << c.name;
        EXPECT_TRUE(s.gpsText.isEmpty()) << c.name;
    }
}

// Blanks are trimmed and a decimal comma is read as a point. A negative longitude becomes its size
// with W. A negative elevation becomes 12 with altitude ref 1, in both the XMP and EXIF groups.
// gpsText keeps the signs, as "lat, lon, alt" with six decimals each.
TEST(GpsArgs, ReferencesSignsAndFormatting)
{
    BatchJob job;
    job.latitude = QStringLiteral(" 52,139614 ");
    job.longitude = QStringLiteral("-6.2078");
    job.elevation = QStringLiteral("-12");
    BatchState s;
    addGpsArgs(job, s);
    EXPECT_EQ(s.gpsText, QStringLiteral("52.139614, -6.207800, -12.000000"));
    EXPECT_EQ(s.xmpGps, L({"-XMP:GPSLatitude=52.139614N", "-XMP:GPSLongitude=6.207800W", "-XMP:GPSAltitude=12.000000",
                           "-XMP:GPSAltituderef#=1"}));
    EXPECT_EQ(s.exifGps, L({"-EXIF:GPSLatitude=52.139614", "-EXIF:GPSLatituderef=N", "-EXIF:GPSLongitude=6.207800",
                            "-EXIF:GPSLongituderef=W", "-EXIF:GPSAltitude=12.000000", "-EXIF:GPSAltituderef#=1"}));

    // coordinateText uses six decimals and drops the zero before the point: 0.5 gives ".500000"
    // and -0.25 gives "-.250000". 12.1234567 rounds to "12.123457", and 1e6 keeps every digit with
    // no exponent.
    const std::pair<double, const char *> numbers[] = {
        {0.5, ".500000"}, {-0.25, "-.250000"}, {0, ".000000"}, {12.1234567, "12.123457"}, {1e6, "1000000.000000"}};
    for (const auto &[n, text] : numbers)
        EXPECT_EQ(coordinateText(n), QString::fromLatin1(text)) << n;

    // "abc" reads as 0, and "12abc" reads its leading 12. The empty longitude is left out of
    // gpsText, which therefore has two parts instead of three.
    BatchJob odd;
    odd.latitude = QStringLiteral("abc");
    odd.elevation = QStringLiteral("12abc");
    BatchState o;
    addGpsArgs(odd, o);
    EXPECT_EQ(o.gpsText, QStringLiteral(".000000, 12.000000"));
    EXPECT_EQ(o.xmpGps.first(), QStringLiteral("-XMP:GPSLatitude=.000000N"));
}

// Rows are dropped when the name is blank, the value is blank, or the name is " ?Odd". The other
// values are kept as typed, including quotes and $(x), and the += and -= operators stay. Once
// problemText holds anything, the next call leaves ownTagArgs empty, and the three arguments from
// before are gone as well.
TEST(OwnTagArgs, RowsUsedAsTypedAndNoneAfterAProblem)
{
    BatchJob job;
    job.ownTags = {{"Artist", "=", "Jane \"Doe\" $(x)"}, {"  ", "=", "v"}, {"Title", "=", "  "},
                   {" ?Odd", "=", "v"}, {"Keywords", "+=", "sea"}, {"Keywords", "-=", "old"}};
    BatchState s;
    addOwnTagArgs(job, s);
    EXPECT_EQ(s.ownTagArgs, L({"-Artist=Jane \"Doe\" $(x)", "-Keywords+=sea", "-Keywords-=old"}));
    s.problemText = QStringLiteral("x\r");
    addOwnTagArgs(job, s);
    EXPECT_TRUE(s.ownTagArgs.isEmpty());
}

TEST(DescriptiveArgs, NulCharactersAreLeftOutAndAValueOfNulsOnlyWritesNothing)
{
    const QChar nul(0);
    BatchJob job;
    job.caption = QStringLiteral("Hello") + nul + QStringLiteral("World");
    job.artist = QString(nul);
    job.copyright = QStringLiteral(" ") + nul + QStringLiteral(" ");
    job.cameraMake = nul + QStringLiteral("Make");
    job.keywords = QStringLiteral("sea") + nul + QStringLiteral(", ") + nul;
    job.comment = nul + QStringLiteral("\n");
    job.ownTags = {{"Title", "=", QStringLiteral("a") + nul + QStringLiteral("b")}, {"Artist", "=", QString(nul)}};
    BatchState s;
    addCaptionArgs(job, s);
    addCameraKeywordArgs(job, s);
    addOwnTagArgs(job, s);
    EXPECT_EQ(s.args, L({"-caption-abstract=HelloWorld", "-description=HelloWorld", "-imagedescription=HelloWorld",
                         "-title=HelloWorld", "-about=HelloWorld", "-xptitle=HelloWorld", "-xpsubject=HelloWorld",
                         "-make=Make", "-CameraLabel=Make, ", "-keywords=sea", "-subject=sea"}));
    EXPECT_EQ(s.ownTagArgs, L({"-Title=ab"}));
}

// When isStatic is 0, the date is set with "=". Without createDateTags, only datetimeoriginal is
// written. A negative isStatic uses "-=" and a positive one "+=", with dateValue as the amount. A
// video type, read regardless of case, adds six track and media tags to the five creation tags,
// eleven in all. timecreated always gets only the part after the space.
TEST(FileArgs, DatesOperatorsAndVideoTags)
{
    BatchJob job;
    BatchState s;
    s.isStatic = 0;
    s.dateValue = QStringLiteral("2021:07:04 05:06:07");
    makeDateArgs(job, s);
    EXPECT_EQ(s.dateArgs, L({"-datetimeoriginal=2021:07:04 05:06:07"}));

    job.createDateTags = true;
    s.dateArgs.clear();
    s.isStatic = -3600;
    s.dateValue = QStringLiteral("2019:05:12 14:33:10+02");  // a tag's own text, with its zone
    s.mimeType = QStringLiteral("Video/MP4");
    makeDateArgs(job, s);
    const QString d = QStringLiteral("2019:05:12 14:33:10+02");
    EXPECT_EQ(s.dateArgs, (QStringList{"-datetimeoriginal-=" + d, "-createdate-=" + d, "-timecreated-=14:33:10+02",
                                       "-datecreated-=" + d, "-modifydate-=" + d, "-ContentCreateDate-=" + d,
                                       "-CreationDate-=" + d, "-TrackCreateDate-=" + d, "-TrackModifyDate-=" + d,
                                       "-MediaCreateDate-=" + d, "-MediaModifyDate-=" + d}));

    s.dateArgs.clear();
    s.isStatic = 86400;
    // For audio, only the five creation tags are written, and timecreated is third.
    s.mimeType = QStringLiteral("audio/mpeg");
    s.dateValue = QStringLiteral("::01 00:00:00");
    makeDateArgs(job, s);
    EXPECT_EQ(s.dateArgs.size(), 5);
    EXPECT_EQ(s.dateArgs.at(2), QStringLiteral("-timecreated+=00:00:00"));
}

// The Berlin zone makes 2021-03-28 the day clocks change to summer time. Each call writes
// batchDate as it stands and then adds shiftTotal (1800 s). That is why the first file gets 01:30
// and the next 03:00.
TEST(FileArgs, IntervalRunsOnAcrossFilesAndDaylightSavingTime)
{
    const testsupport::TimeZoneScope berlin("Europe/Berlin");
    BatchJob job;
    BatchState s;
    s.isStatic = 0;
    s.batchDate = QDateTime(QDate(2021, 3, 28), QTime(1, 30, 0), Qt::LocalTime);
    s.dateValue = QStringLiteral("2021:03:28 01:30:00");
    s.shiftTotal = 1800;
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        s.dateArgs.clear();
        makeDateArgs(job, s);
        written << s.dateArgs.first();
    }
    // Clocks go from 02:00 to 03:00: half an hour after 01:30 is 03:00 local time.
    EXPECT_EQ(written, L({"-datetimeoriginal=2021:03:28 01:30:00", "-datetimeoriginal=2021:03:28 03:00:00",
                          "-datetimeoriginal=2021:03:28 03:30:00"}));
    // An empty date value neither writes nor advances.
    s.dateValue.clear();
    s.dateArgs.clear();
    const QDateTime before = *s.batchDate;
    makeDateArgs(job, s);
    EXPECT_TRUE(s.dateArgs.isEmpty());
    EXPECT_EQ(*s.batchDate, before);
}

// subsecValue is written and then increased by shSubsec: 998, then 1000, then 1002. At 998 the
// SubSecTime tags are written as well, but at 1000 they are not, while the sequence tags still
// are.
TEST(FileArgs, SequenceAutoFillAndRemoval)
{
    BatchJob job;
    job.createDateTags = true;
    BatchState s;
    s.isStatic = 0;
    s.subsecValue = 998;
    s.shSubsec = 2;
    makeSeqArgs(job, s);
    EXPECT_EQ(s.seqArgs, L({"-SequenceNumber=998", "-ImageCount=998", "-ImageNumber=998", "-SubSecTime=998",
                            "-SubSecTimeOriginal=998", "-SubSecTimeDigitized=998"}));
    makeSeqArgs(job, s);
    EXPECT_EQ(s.seqArgs, L({"-SequenceNumber=1000", "-ImageCount=1000", "-ImageNumber=1000"}));
    // After the two calls above the value is 1002. A non-zero isStatic writes it twice without
    // moving it on.
    s.isStatic = 5;  // a shift of existing dates: the same number for every file
    makeSeqArgs(job, s);
    makeSeqArgs(job, s);
    EXPECT_EQ(s.seqArgs.first(), QStringLiteral("-SequenceNumber=1002"));
    BatchState none;
    // A fresh state writes no sequence arguments.
    makeSeqArgs(job, none);
    EXPECT_TRUE(none.seqArgs.isEmpty());

    // Each file gives eight auto-fill arguments, even when the base name is empty. documentname
    // gets the whole file name. objectname at index 4 loses only the last suffix: "archive.tar.gz"
    // gives "archive.tar", "README" stays as it is, and ".profile" gives "".
    job.autoFillDocname = true;
    job.autoFillCaption = true;
    const std::pair<const char *, const char *> names[] = {
        {"/p/IMG_0001.JPG", "IMG_0001"}, {"/p/archive.tar.gz", "archive.tar"}, {"/p/README", "README"},
        {"/p/.profile", ""}, {"/p/q\"uote $(x).jpg", "q\"uote $(x)"}};
    for (const auto &[path, base] : names) {
        makeAutoArgs(job, s, QString::fromUtf8(path));
        ASSERT_EQ(s.autoArgs.size(), 8) << path;
        EXPECT_EQ(s.autoArgs.at(0), "-documentname=" + QString::fromUtf8(path).section('/', -1)) << path;
        EXPECT_EQ(s.autoArgs.at(4), "-objectname=" + QString::fromUtf8(base)) << path;
    }

    // Removal mode 1 writes the EXIF, IPTC and XMP clears, and mode 2 writes -all=. Either mode
    // replaces the arguments already gathered, and no date arguments are made even though a date
    // value is set.
    for (const auto &[mode, expected] : {std::pair{1, L({"-EXIF:all=", "-IPTC:all=", "-XMP:all="})},
                                         std::pair{2, L({"-all="})}}) {
        BatchJob removal;
        removal.removeData = mode;
        BatchState r;
        r.args = L({"-artist=x"});
        r.dateValue = QStringLiteral("2021:01:01 00:00:00");
        makeFileArgs(removal, r, QStringLiteral("/p/a.jpg"));
        EXPECT_EQ(r.args, expected);
        EXPECT_TRUE(r.dateArgs.isEmpty());
    }
}

TEST(TagRun, ArgumentOrderOptionsAndNotifications)
{
    BatchJob job;
    job.overwrite = true;
    job.preserve = true;
    BatchState s;
    // A fresh state needs no tag run. Filling the groups below makes it needed.
    EXPECT_FALSE(tagRunNeeded(s));
    s.mimeType = QStringLiteral("video/mp4");
    s.ownTagArgs = L({"-A=1"});
    s.args = L({"-B=2"});
    s.xmpGps = L({"-X=3"});
    s.exifGps = L({"-E=4"});
    s.gpsText = QStringLiteral("1.000000, 2.000000, ");
    s.autoArgs = L({"-U=5"});
    s.dateArgs = L({"-D=6"});
    s.seqArgs = L({"-S=7"});
    EXPECT_TRUE(tagRunNeeded(s));
    // The options come first, then each group in a fixed order: own tags, descriptive, XMP GPS,
    // EXIF GPS, gpsText as Keys:GPSCoordinates, auto, dates, sequence. "--" comes before the path,
    // so "/p/-dash.jpg" is read as a file and not as an option.
    const QStringList expected = L({"-m", "-q", "-q", "-wm", "wcg", "-api", "largefilesupport=1",
                                    "-overwrite_original_in_place", "-P", "-A=1", "-B=2", "-X=3", "-E=4",
                                    "-Keys:GPSCoordinates=1.000000, 2.000000, ", "-U=5", "-D=6", "-S=7", "-api",
                                    "NoMultiExif=1", "--", "/p/-dash.jpg"});
    EXPECT_EQ(tagRunArguments(job, s, QStringLiteral("/p/-dash.jpg")), expected);
    // The same position for every file: the argument is not wrapped again.
    EXPECT_EQ(tagRunArguments(job, s, QStringLiteral("/p/-dash.jpg")), expected);

    // Exit code 0 gives "EXIF Data processed". A non-zero code shows its message, or "Error
    // <code>" when the message is empty. The position text always follows unchanged.
    EXPECT_EQ(tagRunNotification({0, QString()}, QStringLiteral("1 of 2: a.jpg")),
              L({"EXIF Data processed", "1 of 2: a.jpg"}));
    EXPECT_EQ(tagRunNotification({1, QStringLiteral("Error: bad")}, QStringLiteral("1 of 2: a.jpg")),
              L({"Error: bad", "1 of 2: a.jpg"}));
    EXPECT_EQ(tagRunNotification({127, QString()}, QStringLiteral("x")), L({"Error 127", "x"}));
}

// Keywords are split at ';', ',' and line breaks, and trimmed. They are sorted without regard to
// case, and Beach/beach are kept once; which spelling survives is not fixed, hence the case-blind
// checks. Each keyword gets its own -keywords= and -subject= argument. removeKeywords has no
// effect while keywords are given.
TEST(DescriptiveArgs, KeywordsSortedOnceAndNeverEmptied)
{
    BatchJob job;
    job.keywords = QStringLiteral("sea; Beach, beach\nsky");
    job.removeKeywords = true;  // ignored while keywords are given
    BatchState s;
    addCameraKeywordArgs(job, s);
    ASSERT_EQ(s.args.size(), 6);
    EXPECT_EQ(s.args.at(0).compare(QStringLiteral("-keywords=beach"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(s.args.at(1), QStringLiteral("-keywords=sea"));
    EXPECT_EQ(s.args.at(2), QStringLiteral("-keywords=sky"));
    EXPECT_EQ(s.args.at(3).compare(QStringLiteral("-subject=beach"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(s.args.at(5), QStringLiteral("-subject=sky"));

    // keywordsAppend switches the operator to "+=".
    job.keywordsAppend = true;
    job.keywords = QStringLiteral("one");
    BatchState a;
    addCameraKeywordArgs(job, a);
    EXPECT_EQ(a.args, L({"-keywords+=one", "-subject+=one"}));

    // A field of separators only holds no keyword: nothing is written, nothing removed.
    job.keywords = QStringLiteral(" ,;: \n");
    BatchState none;
    addCameraKeywordArgs(job, none);
    EXPECT_TRUE(none.args.isEmpty());
}
