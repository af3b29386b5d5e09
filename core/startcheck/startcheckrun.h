#pragma once

#include "catalogue/entryselection.h"
#include "catalogue/platformrecord.h"
#include "startcheck/startcheck.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TFileSystem;
class TStopRequest;

struct TStartCheckParams
{
    bool AllVersions = false; // false: only the newest version of each camera
    qint64 Step = kAutoStartStep;
    int Jobs = 1;        // dumps checked at once
    QString CacheFolder; // empty: no cache
    // Hears, once a run, what keeps the cache from working: before the checks, or after them
    // when the cache cannot be written.
    std::function<void(const QString&)> Warn;
};

// One dump's check, in the report's words.
struct TStartCheckItem
{
    QString Name;   // camera and version as the report names them
    QString Camera; // the camera's folder name
    QString PrjFN;
    int Index = -1;    // the entry's position in the catalogue
    qint64 Start = -1; // the table's start; -1 when it gives none
    TStartCheck Check;
    QString Error; // the dump could not be read; Check is then empty
};

// Called on the caller's thread after each dump, in the tree's order.
using TStartCheckProgress = std::function<void(int done, int total, const QString& camera)>;

// The dumps of the catalogue to check, in its order: every one, or the newest version of
// each camera; of a selection, every one it holds, or the newest of each camera among them.
std::vector<TStartCheckItem> SelectStartChecks(const TPlatformList& list, const QStringList& table,
                                               bool allVersions,
                                               const TEntrySelection& selection = {});

// Checks each item's dump against its start, the cache's answers first. Items stay in their
// order whatever the number of jobs. When stop is set, the items not done are left out.
void RunStartChecks(std::vector<TStartCheckItem>& items, const TPlatformList& list,
                    TFileSystem& fileSystem, const TStartCheckParams& params,
                    const TStartCheckProgress& progress = {}, const TStopRequest* stop = nullptr);

// Orders version folder names so that "1.10" follows "1.9" and "101b" follows "100c".
bool VersionLess(const QString& a, const QString& b);
