#pragma once
// Where the external tools are: a stored path when it leads to the tool, else the search
// path, else fixed folders. No shell and no `which`: file checks and the PATH search.

#include <QString>
#include <QStringList>
#include <functional>

struct ToolSearch {
    QString nameInStoredPath;   // a stored path must name this (ignoring case): "exiftool", "dcraw"
    QStringList programs;       // searched in this order, each on PATH and then in `folders`
    QStringList folders;        // fixed folders, after the PATH search of each program
};

// The three searches: ExifTool, ffmpeg and the raw-image tool (simple_dcraw before dcraw).
ToolSearch exiftoolSearch();
ToolSearch ffmpegSearch();
ToolSearch rawToolSearch();

// Whether `path` is an executable regular file whose file name holds `name`.
bool isUsableTool(const QString &path, const QString &name);

// The first usable path: the stored one, then for each program the PATH search and the
// fixed folders. Empty when the tool is nowhere. `findOnPath` stands in for the PATH search.
QString findTool(const QString &stored, const ToolSearch &search,
                 const std::function<QString(const QString &)> &findOnPath);
