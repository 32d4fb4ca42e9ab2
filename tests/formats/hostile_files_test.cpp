// What keeps a hostile file cheap for our own readers: each walk and each inflate stops at its
// bound, however the file is built.
#include "batch/iptc_bytes.h"

#include "formats/tiff_iptc.h"
#include "platform/format_files.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace iptcbytes;

TEST(TiffIptcReader, AHugeListOfSubDirectoriesEndsTheWalkWithinItsBound)
{
    // 32 SubIFD entries that share one list of 262,144 offsets, each a directory of its own:
    // 8 million offsets to queue from a file of 1 MB.
    constexpr int kEntries = 32, kOffsets = 262144;
    QByteArray offsets;
    for (int i = 0; i < kOffsets; ++i)
        offsets += number(quint32(16 + 2 * i), 4, true);
    const quint32 dataAt = 8 + 2 + 12 * kEntries + 4;
    QByteArray file = QByteArray("II*\0", 4) + number(8, 4, true) + number(kEntries, 2, true);
    for (int i = 0; i < kEntries; ++i)
        file += number(0x014a, 2, true) + number(4, 2, true) + number(kOffsets, 4, true) + number(dataAt, 4, true);
    file += number(0, 4, true) + offsets;
    const testsupport::TempDir dir;
    const QString path = dir.file("sub-directories.tif");
    ASSERT_TRUE(testsupport::writeFile(path, file));

    // In a process of its own, with room for little more than it holds already.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QFile status(QStringLiteral("/proc/self/statm"));
        status.open(QIODevice::ReadOnly);
        const rlim_t pages = status.readAll().split(' ').value(0).toULongLong();
        const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + 48 * 1024 * 1024;
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        try {
            _exit(readTiffIptc(path) ? 1 : 0);
        } catch (const std::bad_alloc &) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // Not followed: its IPTC is for ExifTool to read.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
