#pragma once

#include "catalogue/entryselection.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"

#include <QString>

#include <vector>

class TCatalogue;
class TFwStart;
class TWorkContext;

// The start check of the catalogue's dumps against the table, the one way both front ends
// run it: how it is set up (the cache, the dumps checked at once, the search's step) and
// the confident suggestions of the last check, until they are applied.
class TStartChecker
{
public:
    TStartChecker(const TWorkContext& context, const TCatalogue& catalogue, TFwStart& fwStart);

    // Where the cache file lies: the user's cache folder unless set; empty for no cache.
    void SetCacheFolder(const QString& folder) { m_cacheFolder = folder; }
    const QString& CacheFolder() const { return m_cacheFolder; }
    // Dumps checked at once; 0 or less for one per processor.
    void SetJobs(int jobs) { m_jobs = jobs; }
    // The search's step: kAutoStartStep, or a power of two (IsStartSearchStep).
    void SetStep(qint64 step) { m_step = step; }

    // Checks the dumps of the last refresh, the newest of each camera or every one, of the
    // selection only when one is given, and logs the check's lines. What keeps the cache
    // from working is told as a warning, each dump checked as progress. The context's stop
    // ends the check within moments; the dumps checked by then are logged and given back.
    // Gives the dumps checked, in the catalogue's order.
    std::vector<TStartCheckItem> Check(bool allVersions, const TEntrySelection& selection = {});

    // The last check's confident suggestions; a check that raised leaves them as they were.
    const std::vector<TStartSuggestion>& Suggestions() const { return m_suggestions; }
    // Puts the suggestions' lines into the table as a command's edit, so that shut-down
    // writes them into the settings file, and forgets them, also when the edit raises.
    void ApplySuggestions();

private:
    const TWorkContext& m_context;
    const TCatalogue& m_catalogue;
    TFwStart& m_fwStart;
    QString m_cacheFolder;
    int m_jobs = 0;
    qint64 m_step = kAutoStartStep;
    std::vector<TStartSuggestion> m_suggestions;
};
