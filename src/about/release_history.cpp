/*
 * Holds the release history as one raw string literal and hands it out as a QString whose lines
 * end with carriage returns, to match the rest of the about text.
 */
#include "about/release_history.h"

namespace {
// Kept with line feeds for reading; the about text ends its lines with carriage returns.
const char *const kHistory = R"HISTORY(
v11.2
(13-Oct-2025)

- Fixed: Choosing the 'About...'-window would crash the Tarvelin.

v11.1
(29-Sep-2025)

- Fixed: The preview window lost its list of tags after filtering twice.
- Changed: The search fields of the preview window now ignore letter case.
- Added: A notice in the preview window when no raw tool is found.
- Fixed: Dates typed with one digit for the month were refused.

v11.0
(15-Sep-2025)

- Added: Dates can be read from Google Takeout side files.
- Added: The file list accepts HEIC images.
- Changed: Presets are now sorted by name.
- Fixed: Renaming could stop at a file without an image number.
- Changed: The log of a batch is replaced by every new batch.
- Fixed: The map did not open at the default position.

v10.9
(01 September 2025)
Change:
   - Converted 'EXIF Date field to use' to a combobox.
   - The last ten date fields used are remembered.
Fixed:
   - A shift of the dates by whole days was one hour off at a change of summer time.

v10.8
(18 Aug 2025)
New:
   - Camera presets also hold the lens details.
   - The lens fields take plain numbers only.

v10.7
(02 August 2025)
Improved:
   - The keyword field sorts and cleans its list when it loses the focus.

v10.6
(21 July 2025)
Improved:
   - Faster reading of the tags of large video files.
New:
   - Title case and lower case buttons for keywords.

v10.5
(05 July 2025)
New:
   - The elevation of a geotag preset is stored with it.

v10.4
(14 Jun 2025)
Improvement:
   - The preview window remembers nothing between files, so it always shows fresh tags.

v10.3
(24 May 2025)
New:
   - Dates can be taken from the folder names.
      The folder names are searched from the file upwards.
Fix:
   - A file name pattern with a blank was not found.

v10.2
(03 May 2025)
Fix:
   - The free tags were written twice when the list held an empty row.

v10.1
(12 April 2025)
Improvement:
   - The contacts menu lists the addresses sorted by name.

Fix:
   - The copyright field kept an old value after Start over.

Note:
   - Thanks to François and Jürgen for their careful testing.

Improvement:
   - Clearer messages when a date field holds letters.

Fix:
   - The list of writable tags was read again for every batch.

v9.9
(20 Mar 2025)
Fix & Workaround:
   - Some video files did not get their dates; the QuickTime dates are now written as well.

v9.8
(27 February 2025)
New:
   - Favourite tags are listed first in the free tag list.

v9.7
(08 Feb 2025)
Fix:
   - The preferences window did not save the image number digits.

v9.6
(11 January 2025)
New:
   - A default position for the map.
   - The map shows the address of the chosen position.

v9.5
(Does not exist)
v9.4
(14 December 2024)
Fix:
   - The keyword presets lost their order after removing one.

v9.3
(16 November 2024)
New:
   - The file list can be emptied with the Start over button.

v9.2
(26 Oct 2024)
Fix:
   - Renamed files kept their old name in the file list.

v9.1
(05 October 2024)
New:
   - Dates can be set from another date field of the file.

v9.0
(07 Sep 2024)
New:
   - Support for the dark appearance.
Most windows now choose their colours when they open.

v8.6
(10 August 2024)
Fix:
   - Geotags with a negative longitude were written as positive.

v8.5
(13 July 2024)
Added:
   - An option to keep the file dates when writing tags.

v8.4
(15 June 2024)
Fix:
   - Keywords with a colon were cut in two.

v8.3
(18 May 2024)
New:
   - Camera make and model can be written.

v8.2
(20 April 2024)
Fix:
   - The batch did not stop when a date was invalid.

v8.1
(16 Mar 2024)
New:
   - Progress notifications while a batch runs.

v8.0
(17 February 2024)
Changed:
   - The settings are stored in one preference file.
New:
   - Tool paths can be set in the preferences.

v7.9
(20 Jan 2024)
Fix:
   - The rename pattern accepted a slash.

v7.8
(09 December 2023)
Changes:
   - The toolbar buttons are larger.
   - The about window lists the tools found.

v7.7
(11 Nov 2023)
Fix:
   - The image number was not padded with zeros.

v7.6
(14 Oct 2023)
New:
   - The number of digits of the image number can be chosen.

v7.5
(16 Sep 2023)
Fix:
   - A shift of the dates by minutes was ignored.

v7.4
(19 Aug 2023)
New:
   - Dates can be read from the file name.

v7.3
(22 Jul 2023)
Updates:
   - Works with the latest version of ExifTool.

v7.2
(24 Jun 2023)
Fix:
   - Files dropped on the window while a batch ran were lost.

v7.1
(27 May 2023)
Change:
   - The date fields check their values as you type.

New:
   - The search orders of the date tags can be changed.

Fix:
   - The log missed the last file of a batch.

v7.0
(26 Apr 2023)
New:
   - The file system dates can be set from the tags.

v6.9
(25 Mar 2023)
Fix:
   - Long file lists scrolled back to the top after a batch.

v6.8
(25 Feb 2023)
New:
   - Lens details can be written.

v6.7
(28 Jan 2023)
Added:
   - All metadata can be removed from the files.

v6.6
(17 Dec 2022)
Fix:
   - The comment field did not accept line breaks.

v6.5
(19 Nov 2022)
New:
   - Document names can be written.

v6.4
(22 Oct 2022)
Fix:
   - The preview of MP4 files showed no picture.

v6.3
(24 Sep 2022)
Added:
   - A preview window with the tags of a file.

v6.2
(27 Aug 2022)
Fix:
   - Presets with an ampersand in their name showed wrongly.

v6.1
(28 May 2022)
Added:
   - Geotag presets.

v6.0
(30 Apr 2022)
Note:
   - This version needs a recent ExifTool.
New:
   - Artist presets.

v5.9
(12 Mar 2022)
Fix:
   - Copyright texts with quotes broke the batch.

v5.8
(13 Nov 2021)
New:
   - Keyword presets.

v5.7
(15 May 2021)
Fix:
   - Renaming did not keep the extension's letter case.

v5.6
(13 Feb 2021)
Fixed:
   - The batch could not handle more than 999 files.

v5.5
(14 Nov 2020)
Removed:
   - The old format of the settings.

New:
   - Settings are moved from the old format once.

v5.4
(16 May 2020)
New (video files):
   - QuickTime and MP4 dates can be written.
Fix (renaming files):
   - Files of the same new name no longer overwrite each other.

v5.3
(15 Feb 2020)
New (renaming files):
   - The old name can be part of the new one.
New (geotag):
   - A map to pick the position.

v5.2
(16 Nov 2019)
New:
   - Sequence numbers can be written.

v5.1
(18 May 2019)
Fix:
   - Dates before 1970 were refused.

v5.0
(16 Feb 2019)
Update:
   - A new look for the main window.


v4.6
(17 Nov 2018)
On request:
   - Files can be added from a whole folder.


v4.5
(19 May 2018)
New:
   - Free tags: any writable tag can be listed with its value.
      The tag names are checked before a batch starts.


v4.4
(17 Feb 2018)
Fix:
   - A file path with a dollar sign broke the batch.


v4.3
(18 Nov 2017)
New:
   - The date can be shifted instead of set.


v4.2
(20 May 2017)
New:
   - Files can be renamed by a pattern:
      %Y = will look for a 4 digit year. If a 2 or 3 digit year is found, 2000 is added.
      %m = the month, two digits.
      %d = the day, two digits.
      %n = the image number.


v4.1
(15 Apr 2016)
URLs have been updated because this application now has its own webpage.


v4.0
(15 Apr 2016)
New:
   - Geotags can be written.
      Latitude and longitude are written in decimal degrees.

Fix:
   - Keywords were written without their separators.


v3.4
(14 Nov 2015)
New:
   - Keywords can be removed from the files.


v3.3
(16 May 2015)
Fix:
   - The artist was written into the wrong tag.


v3.2
(14 Feb 2015)

Changes:
   - The main window is divided into tab pages.

New:
   - Camera serial numbers can be written.


v3.1
(15 Nov 2014)

Bug fix:
   - Dates with a time zone were cut.

Cosmetic fix:
   - Labels no longer overlap in large fonts.

New:
   - The caption can hold several lines.


v3.0
(17 May 2014)

New:
   - A log of every batch.

Bug fix:
   - Hidden files in a folder were added.


v2.9
(15 Feb 2014)

Bug fix:
   - Files on network volumes were skipped.


v2.8
(16 Nov 2013)

New:
   - Copyright notices can be written.


v2.7
(18 May 2013)

Bug fixes:
   - Quotes in captions were lost.
Web fixes:
   - The update check uses the new address.


v2.6
(16 Feb 2013)

New:
   - Files can be dropped on the application.


v2.5
(17 Nov 2012)

New:
   - An update check at start-up.
Bug fixes:
   - Files with long names were skipped.


v2.4
(19 May 2012)

   - Dates can be set for a whole folder at once.


v2.3
(18 Feb 2012)

   - Tags are now written as follows:
* Subject <- Keywords
* Artist <- Artist
* Copyright <- Copyright


v2.2
(19 Nov 2011)

   - Captions are written to both EXIF and IPTC.


v2.1
(21 May 2011)

   - The time of day can be set without the date.


v2.0
(19 Feb 2011)

   - A new main window.
> Bugfix: Dates in the afternoon were written as morning.


v1.9
(20 Nov 2010)

> Bugfix: Files without a date were skipped.


v1.8
(15 May 2010)

> Bugfix: A file path containing an apostrophe would break the processing.


v1.7
(20 Feb 2010)

> Bugfix: The last file of the list was not processed.
> Bugfix: The window did not remember its size.


v1.6
(21 Nov 2009)

   - Keywords can be added.

> Bugfix: Keywords with accents were garbled.


v1.5
(16 May 2009)

   - Captions can be written.


v1.4
(21 Feb 2009)

   - Several files can be processed at once.


v1.0.3
(22 Nov 2008)

   - Works on the newer system version.


v1.0.2
(17 May 2008)

   - Faster start-up.

   - Clearer error messages.


v1.0.1
(23 Feb 2008)

   - Dates with seconds are kept.


v1.0.0
(20 Sep 2007)

Initial release.
)HISTORY";
} // namespace

// Converts the literal again on each call; nothing is cached, so every caller gets its own copy.
QString releaseHistory()
{
    // Adding 1 skips the line feed that follows the opening delimiter, so the text starts at the
    // newest version line. The literal holds letters outside ASCII, so it is read as UTF-8.
    QString text = QString::fromUtf8(kHistory + 1); // past the line break after the opening
    // Every line feed becomes a CR, including the one before the closing delimiter. That last one
    // ends the history with a line end, so the separator line that composeAboutText adds next
    // starts on a fresh line.
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}
