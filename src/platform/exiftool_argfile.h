#pragma once
// What ExifTool makes of the lines of an argument file (its "-@" input), so a command is
// sent through a running ExifTool only when every argument arrives exactly as given.

#include <QString>
#include <QStringList>
#include <optional>

// The argument ExifTool takes from one line of an argument file (line end already cut off),
// or nothing when it ignores the line or reads it otherwise. It drops leading white space,
// the white space before and one blank after the operator of a tag assignment ("-Tag = x"
// becomes "-Tag=x") and empty lines. A line beginning with "#" is a comment, or a C string
// when it begins with "#[CSTR]": either way never the text that stands there.
std::optional<QString> argfileLineAsRead(const QString &line);

// Whether one argument passes an argument file unchanged: it holds no line break and no NUL
// and ExifTool reads its line back as the same text.
bool passesArgfileUnchanged(const QString &argument);

// The lines a running ExifTool gets for a one-off argument vector (options, "--", paths),
// or nothing when the command has to run in a process of its own:
// - some argument would not arrive unchanged;
// - some argument is one of the words that steer a running ExifTool ("-execute",
//   "-stay_open", "-@", "-common_args", "--" in any of ExifTool's dash spellings);
// - the vector has no "--" followed by files, or a file after it is not an absolute path.
// A running ExifTool would take "-execute" after "--" as a file name, so "--" is dropped:
// the files are absolute paths, none of which begins with "-".
std::optional<QStringList> sessionArguments(const QStringList &oneOffArguments);
