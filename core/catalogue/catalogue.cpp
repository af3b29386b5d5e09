#include "catalogue/catalogue.h"

#include "work/frontend.h"
#include "work/workcontext.h"

using namespace Qt::StringLiterals;

TCatalogue::TCatalogue(const TWorkContext& context, const TFwStart& fwStart)
    : m_context(context), m_fwStart(fwStart)
{}

void TCatalogue::Clear()
{
    m_platformList.clear();
    m_platformInfo = TPlatformInfo{};
}

void TCatalogue::ExpireScan()
{
    m_canProcess = {TRefusal::NotScanned, u"the folders were not scanned since the last batch"_s};
    FrontEnd().SetButtonEnabled(TButton::CreateAll, false);
    FrontEnd().SetButtonEnabled(TButton::Update, false);
}
