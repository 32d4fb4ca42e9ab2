#pragma once
// A file that lives in memory only, for what a tool writes that the program reads back at
// once (a decoded picture). Nothing of it ever goes to a disk, so neither the tool's writing
// nor the program's reading, closing or dropping it waits for one, however busy the disk is:
// on ext4, the last close of a file emptied on opening writes it out, and dropping a removed
// file waits for the writes under way, each up to a second and more while another program
// fills the disk. It has no name in any folder, so nothing of it stays behind, not even when
// the program dies, and no clean-up of another instance can take it.

#include <QFile>
#include <QString>

class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // Made: false when the system gave no memory file (errorString() says why).
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_error; }
    // A name that opens this very file again in this process, for a tool's standard output
    // (ProcessOptions::stdoutFile): the tool's output file is opened here, before it starts.
    QString outputPath() const;
    // The file, to be read from its start; null when it was not made.
    QFile *rewound();

private:
    int m_fd = -1;
    QFile m_file;
    QString m_error;
};
