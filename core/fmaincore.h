#pragma once

#include "batch/batch.h"
#include "catalogue/catalogue.h"
#include "settingsvalue.h"
#include "startcheck/startchecker.h"
#include "starttable/fwstart.h"
#include "work/workcontext.h"

class TFileSystem;
class TFrontEnd;

// The state of one run of the tool, in its parts: the catalogue with its refresh, the batch,
// the start check, the start-address table and the settings value, which share one work
// context. The window and the companion each own one, drive the parts through their
// handlers, and are reached back only through TFrontEnd.
class TFMainCore
{
public:
    TFMainCore(TFrontEnd& frontEnd, TFileSystem& fileSystem);

    TWorkContext& Context() { return m_context; }
    const TWorkContext& Context() const { return m_context; }
    TCatalogue& Catalogue() { return m_catalogue; }
    const TCatalogue& Catalogue() const { return m_catalogue; }
    TBatch& Batch() { return m_batch; }
    TStartChecker& StartChecker() { return m_startChecker; }
    const TStartChecker& StartChecker() const { return m_startChecker; }
    TFwStart& FwStart() { return m_fwStart; }
    const TFwStart& FwStart() const { return m_fwStart; }
    TSettingsValue& Settings() { return m_settings; }
    const TSettingsValue& Settings() const { return m_settings; }

    // Start-up up to the reading of the settings: empty catalogue and paths, caption, an
    // empty log, the three guarded buttons disabled, an empty table that counts as read.
    void InitState();
    // The table printed into a cleared log.
    void ShowFwStartTable();

private:
    TWorkContext m_context;
    TSettingsValue m_settings;
    TFwStart m_fwStart;
    TCatalogue m_catalogue{m_context, m_fwStart};
    TBatch m_batch{m_context, m_catalogue, m_fwStart};
    TStartChecker m_startChecker{m_context, m_catalogue, m_fwStart};
};

// Window texts that more than one front end shows.
inline constexpr auto kMainCaption = u"Generate Plexu-Projects for Tessamo [V" PLEXU_VERSION "]";
