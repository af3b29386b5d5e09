#include "catalogue/pathshortening.h"

#include "base/paths.h"

using namespace Qt::StringLiterals;

namespace {

const QString& Ellipsis()
{
    static const QString ellipsis = u"..."_s + kPathSep;
    return ellipsis;
}

// Replaces the first folder of the folder part with "...", keeping a leading separator and
// folding an earlier "..." into the new one.
QString DropFirstFolder(QString folders)
{
    if (folders.size() == 1 && folders[0] == kPathSep)
        return QString();
    QString lead;
    if (folders.startsWith(kPathSep)) {
        lead = kPathSep;
        folders.remove(0, 1);
    }
    if (folders.startsWith(u'.'))
        folders.remove(0, 4);
    const qsizetype sep = folders.indexOf(kPathSep);
    if (sep < 0)
        folders.clear();
    else
        folders = Ellipsis() + folders.mid(sep + 1);
    return lead + folders;
}

} // namespace

QString ShortenPath(const QString& path, int width,
                    const std::function<int(const QString&)>& measure)
{
    // A drive letter is kept apart so that it survives until nothing else is left to drop.
    QString drive;
    if (path.size() >= 2 && path[1] == u':')
        drive = path.left(2);
    qsizetype folderEnd = path.size();
    while (folderEnd > 0 && path[folderEnd - 1] != kPathSep && path[folderEnd - 1] != u':')
        --folderEnd;
    // A drive always ends in ":", so the folder part never begins before the drive's end.
    QString folders = path.mid(drive.size(), folderEnd - drive.size());
    const QString name = path.mid(folderEnd);

    const QString rootEllipsis = kPathSep + Ellipsis();
    QString text = drive + folders + name;
    // After the first step the folder part begins with "...", and from there every step makes
    // it shorter, so the loop ends.
    while (measure(text) > width && (!drive.isEmpty() || !folders.isEmpty())) {
        if (folders == rootEllipsis) {
            drive.clear();
            folders = Ellipsis();
        } else if (folders.isEmpty()) {
            drive.clear();
        } else {
            folders = DropFirstFolder(folders);
        }
        text = drive + folders + name;
    }
    return text;
}
