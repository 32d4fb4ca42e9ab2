#include "platform/instance_temp.h"

#include "platform/background_removal.h"
#include "platform/private_temp.h"

#include <QFile>
#include <QList>
#include <mutex>
#include <unistd.h>

namespace {

struct HeldFolder {
    QString privateFolder; // with a trailing slash
    QString path;          // with a trailing slash
    int fd = -1;           // open and locked
};

std::mutex guard;
// One folder for each private folder used: should the private folder change while files are
// made in the folder in the one before, those stay safe too.
QList<HeldFolder> held;

// Lets go of the folders that no longer stand under their names: nothing can be made in them
// by name any more, and the next use makes another.
void forgetVanished()
{
    for (qsizetype i = held.size() - 1; i >= 0; --i) {
        if (!namesHeldFolder(held[i].path, held[i].fd)) {
            ::close(held[i].fd);
            held.removeAt(i);
        }
    }
}

} // namespace

QString instanceTempFolder(QString *privateFolder, QString *whyNot)
{
    const std::lock_guard<std::mutex> lock(guard);
    const QString folder = privateTempFolderNow(privateFolder ? *privateFolder : QString(), whyNot);
    if (privateFolder)
        *privateFolder = folder;
    if (folder.isEmpty())
        return {};
    forgetVanished();
    for (const HeldFolder &folderHeld : std::as_const(held))
        if (folderHeld.privateFolder == folder)
            return folderHeld.path;
    HeldFolder made{folder, {}, -1};
    made.fd = makeHeldFolder(folder, &made.path, whyNot);
    if (made.fd < 0)
        return {};
    held << made;
    return made.path;
}

void releaseInstanceTempFolder()
{
    const std::lock_guard<std::mutex> lock(guard);
    forgetVanished();
    for (qsizetype i = held.size() - 1; i >= 0; --i) {
        if (::rmdir(QFile::encodeName(held[i].path.chopped(1)).constData()) == 0) {
            // The last close of a removed folder frees it, which may wait for a busy disk.
            closeInBackground(held[i].fd);
            held.removeAt(i);
        }
    }
}
