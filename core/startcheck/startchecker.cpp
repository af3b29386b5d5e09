#include "startcheck/startchecker.h"

#include "catalogue/catalogue.h"
#include "startcheck/startcheckcache.h"
#include "starttable/fwstart.h"
#include "work/frontend.h"
#include "work/workcontext.h"

#include <algorithm>
#include <thread>
#include <utility>

TStartChecker::TStartChecker(const TWorkContext& context, const TCatalogue& catalogue,
                             TFwStart& fwStart)
    : m_context(context), m_catalogue(catalogue), m_fwStart(fwStart),
      m_cacheFolder(DefaultStartCheckCacheFolder())
{}

std::vector<TStartCheckItem> TStartChecker::Check(bool allVersions,
                                                  const TEntrySelection& selection)
{
    TFrontEnd& frontEnd = m_context.FrontEnd();
    TStartCheckParams params;
    params.AllVersions = allVersions;
    params.Step = m_step;
    params.Jobs = m_jobs > 0 ? m_jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    params.CacheFolder = m_cacheFolder;
    params.Warn = [&frontEnd](const QString& text) { frontEnd.ShowWarning(text); };

    const TPlatformList& list = m_catalogue.PlatformList();
    const QStringList& table = m_fwStart.sFwStart();
    std::vector<TStartCheckItem> items = SelectStartChecks(list, table, allVersions, selection);
    RunStartChecks(
        items, list, m_context.FileSystem(), params,
        [&frontEnd](int done, int total, const QString& camera) {
            frontEnd.ShowProgress(TWork::StartCheck, done, total, camera);
        },
        m_context.StopRequest());
    const QStringList lines = StartCheckLines(items, table, m_fwStart.iniFwStart(), allVersions);
    for (const QString& line : lines)
        frontEnd.AppendLog(line);
    m_suggestions = StartSuggestions(items);
    return items;
}

void TStartChecker::ApplySuggestions()
{
    const std::vector<TStartSuggestion> suggestions = std::exchange(m_suggestions, {});
    m_fwStart.ApplyFwStartEdit(ApplyStartSuggestions(m_fwStart.sFwStart(), suggestions));
}
