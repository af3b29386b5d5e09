#include "onlypatterns.h"

#include "catalogue/entrystate.h"

#include <QRegularExpression>

#include <vector>

TEntrySelection SelectByPatterns(const TPlatformList& list, const QStringList& patterns)
{
    if (patterns.isEmpty())
        return {};
    std::vector<QRegularExpression> globs;
    for (const QString& pattern : patterns)
        globs.push_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    std::vector<int> matching;
    for (size_t i = 0; i < list.size(); ++i) {
        const TEntryName name = EntryName(list[i]);
        const QString camera = name.Camera.toString();
        const QString both =
            name.Version.isEmpty() ? camera : camera + u'_' + name.Version.toString();
        for (const QRegularExpression& glob : globs) {
            if (glob.match(camera).hasMatch() || glob.match(both).hasMatch()) {
                matching.push_back(int(i));
                break;
            }
        }
    }
    return TEntrySelection(std::move(matching));
}
