#pragma once
// Names and words as text: a file name's bytes decoded, and a text quoted as a shell reads it
// back, so that a line that is shown, logged or pasted holds each name whole, on its one line,
// told apart from every other. Shared by the intake, the batch and its log.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A name's bytes as the file system holds them, as text; nothing when they are not valid
// UTF-8 (Qt would turn such bytes into U+FFFD, a name that then leads nowhere).
std::optional<QString> nameFromBytes(const QByteArray &bytes);

// A name's bytes as text that keeps every byte: valid UTF-8 as its letters, and each byte
// that is not part of valid UTF-8 as the code unit U+DC00 plus that byte (a half of a
// UTF-16 pair that stands alone, which no decoded name holds), so that such a name can still
// be shown as it is on disk (displayedName).
QString nameKeepingBytes(const QByteArray &bytes);

// Whether `name` holds a byte that nameKeepingBytes kept because it is not UTF-8.
bool holdsKeptByte(const QString &name);

// A name as the user is shown it, one to a line: as it is when it holds only printable
// letters; otherwise in the shell's quoting $'...', with \n, \t, \r, \\ and \' for those
// characters, \xHH for other control characters and for each byte that is not UTF-8
// (nameKeepingBytes), and \uHHHH for other characters that break or hide a line, so that it
// can be told apart from every other name and pasted into a shell to find the file.
QString displayedName(const QString &name);

// Renders a program and its arguments as one shell command line on one physical line, each
// word quoted where needed (in single quotes; a control character such as a line break in
// bash's $'...'), so a logged command can be pasted into a terminal and a comment mark
// before it covers it whole.
QString shellQuoted(const QString &program, const QStringList &arguments);
QString shellQuoteWord(const QString &word);
// Whether `text` holds a control character (a line break, tab, escape, delete ...), which a
// line meant for reading or pasting must not hold as it is.
bool holdsControlCharacter(const QString &text);
// The escape that stands for `c` inside $'...' (\n, \t, \r, \\, \xHH for another control
// character); empty for a character that stands for itself there.
QString dollarQuoteEscape(QChar c);
