// The global counter and the timing sections of model code.
#include "kernel/INTEG_functions.h"

#include "core/INTEG_topClass.h"
#include "core/TKI_timing.h"

namespace {

// Resets and reads the global timers, and times named sections when they are wanted: with force,
// or if both static log flags are set and the model's debug level reaches the given level.
bool sectionWanted(INTEG_topClass* mainModel, int level, bool force)
{
    if (force) return true;
    return INTEG_topClass::logOverrideSet && INTEG_topClass::logOverride && mainModel != nullptr &&
           mainModel->debugLevel() >= level;
}

}  // namespace

void INTEG_functions::beginGlobalCounterTime()
{
    resetGlobalTimers();
}

double INTEG_functions::endGlobalCounterTime()
{
    return globalElapsedSeconds();
}

void INTEG_functions::quantify_begin(const std::string& name, int level, bool force)
{
    if (sectionWanted(m_mainModelPtr, level, force)) quantifyBegin(name);
}

double INTEG_functions::quantify_end(const std::string& name, int level, bool force)
{
    // 0.0 is also the answer for a section that was not wanted; pass the same level and force as
    // at its beginning.
    return sectionWanted(m_mainModelPtr, level, force) ? quantifyEnd(name) : 0.0;
}
