// The white-box counts that each sample deck library exports for its tests (tesk_fixture.h).
#include "tesk_fixture.h"
#include "tesk_model.h"

const tesk_fixture_counts* tesk_fixture_counters(void)
{
    INTEG_simula* model = teskLastModel();
    return model != nullptr ? teskCountersOf(model) : nullptr;
}
