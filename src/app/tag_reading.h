#pragma once
// What the metadata reader asks ExifTool for, and how a reading that ExifTool could not finish
// is told to the user.
//
// A batch reads a file for its dates and image number only. Asking ExifTool for just those
// tags keeps any other tag, however large (a description of megabytes, which ExifTool keeps
// in extended XMP), from pushing the listing past its output limit.

#include "app/metadata_listing.h"

#include <QString>
#include <QStringList>

struct ProcessResult;

// How a reading ended: with the tool's whole answer, or stopped at one of its limits with
// the listing cut anywhere.
enum class ListingCut { None, TimeLimit, OutputLimit };

ListingCut listingCutOf(const ProcessResult &result);

// The tags a reading looks at: the one tag of the single-tag mode (`tagName` not empty), or
// the search orders' tags and DateTimeOriginal, which the file-date pass compares with the
// date the search found.
QStringList tagsReadFor(const QString &tagName, const ListingSearchOrder &order);

// Whether `name` may go to ExifTool as "-name": a bare tag name (no group, no "#") that
// ExifTool reports it can write (`writableTags`, lower-cased and sorted, as learned at
// start-up), and none of the names ExifTool also takes as an option ("Geotag"). A name
// from a file or the preferences could otherwise be read as an option.
bool isAskableTag(const QString &name, const QStringList &writableTags);

// ExifTool's arguments for the short grouped listing of the file at `path`: only the named
// tags when every one of them may be asked for, otherwise every tag (the same listing, so the
// reading finds what it always found).
QStringList listingArguments(const QStringList &tags, const QStringList &writableTags, const QString &path);

// For the user: why the tags of `fileName` could not be read; empty for ListingCut::None.
QString listingCutText(const QString &fileName, ListingCut cut);
