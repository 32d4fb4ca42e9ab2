#pragma once
// Opening outside data for reading only when it is a regular file. The check and the open
// are one step: a named pipe or a device put in the file's place is refused without ever
// waiting on it. A link counts by its target.

class QFile;
class QString;

bool openRegularFile(QFile &file, const QString &path);
