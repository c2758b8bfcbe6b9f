// The prototype registry of the integration methods: the base exemplar, the list of
// prototypes, the counted creation and release, and the factory.
#include <cstddef>
#include <iterator>

#include "integrators/INTEG_adamsMoulton.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_cvodes.h"
#include "integrators/INTEG_ddaspk.h"
#include "integrators/INTEG_ddassl.h"
#include "integrators/INTEG_euler.h"
#include "integrators/INTEG_idas.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_rk45.h"
#include "integrators/INTEG_rungeKutta.h"

namespace {

// The head of the prototype list and the count of users; process-wide, like the list.
INTEG_method* g_prototypeHead = nullptr;
int g_users = 0;

// The prototypes the last creation made, in creation order.
const std::size_t kMaxPrototypes = 16;
INTEG_method* g_created[kMaxPrototypes] = {};
std::size_t g_createdCount = 0;

// The method classes in creation order: DASSL, RK4, DASPK, Adams-Moulton, IDAS, Euler, CVODE,
// RK45, backward Euler. Each prototype links itself at the head, so the factory asks them in
// the reverse order. A class fills its entry when it is built in.
const t_methodPrototypeMaker kRuntimeMethods[] = {
    &makeDdasslPrototype,
    &makeRungeKuttaPrototype,
    &makeDdaspkPrototype,
    &makeAdamsMoultonPrototype,
    &makeIdasPrototype,
    &makeEulerPrototype,
    &makeCvodesPrototype,
    &makeRk45Prototype,
    &makeBackwardEulerPrototype,
};

bool listHoldsNoPrototype()
{
    INTEG_method* head = g_prototypeHead;
    return head == nullptr || (head == &baseMethodExemplar() && head->nextPrototype == nullptr);
}

void unlinkPrototype(INTEG_method* prototype)
{
    for (INTEG_method** link = &g_prototypeHead; *link != nullptr; link = &(*link)->nextPrototype) {
        if (*link == prototype) {
            *link = prototype->nextPrototype;
            prototype->nextPrototype = nullptr;
            return;
        }
    }
}

// The base exemplar exists from load time on.
const bool g_baseBuilt = (baseMethodExemplar(), true);

}  // namespace

INTEG_method::INTEG_method(PrototypeTag)
{
    nextPrototype = g_prototypeHead;
    g_prototypeHead = this;
}

INTEG_method* INTEG_method::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    for (INTEG_method* prototype = g_prototypeHead; prototype != nullptr;
         prototype = prototype->nextPrototype) {
        if (prototype == &baseMethodExemplar()) continue;
        if (INTEG_method* method = prototype->create(index, owningSolver, ownerModel)) return method;
    }
    return nullptr;
}

INTEG_method& baseMethodExemplar()
{
    static INTEG_method base{Exemplar::PrototypeTag{}};
    return base;
}

int createMethodExemplarsFrom(const t_methodPrototypeMaker* makers, int count)
{
    (void)g_baseBuilt;
    ++g_users;
    if (!listHoldsNoPrototype()) return g_users;
    g_createdCount = 0;
    for (int i = 0; i < count && g_createdCount < kMaxPrototypes; ++i) {
        if (makers[i] != nullptr) g_created[g_createdCount++] = makers[i]();
    }
    return g_users;
}

void createMethodExemplars()
{
    createMethodExemplarsFrom(kRuntimeMethods, static_cast<int>(std::size(kRuntimeMethods)));
}

int releaseMethodExemplars()
{
    --g_users;
    if (g_users > 0) return g_users;
    for (std::size_t i = 0; i < g_createdCount; ++i) {
        unlinkPrototype(g_created[i]);
        delete g_created[i];
        g_created[i] = nullptr;
    }
    g_createdCount = 0;
    return 0;
}

INTEG_method* methodPrototypeList()
{
    return g_prototypeHead;
}

int methodExemplarUsers()
{
    return g_users;
}
