// The inequality object: construction, binding and settings, the declaration of groups and
// inequalities with their activation, freezing and method, the tree of tried combinations and
// the two message channels.
#include "nonlinear/INTEG_inequalities.h"

#include <cfloat>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>

#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalitiesTexts.h"
#include "solver/INTEG_solver.h"

double INTEG_inequalities::s_dumDouble = 0.0;
int INTEG_inequalities::s_dumInt = 0;

namespace {

const char* const kLogTag = "DBG1";
const double kLogDirectTime = -1.0;
const char* const kInitMark = "_INIT";

const int kDominating = 1;
const int kSaturated = 2;
// Signs and limit types are numbered 1 to 3.
bool isKnownCode(int value)
{
    return value >= 1 && value <= 3;
}

// The base debug level of an object set to another value for a scope.
class t_baseDebugLevelScope {
public:
    t_baseDebugLevelScope(INTEG_topClass& object, int level)
        : m_object(object), m_saved(object.m_debugLevel)
    {
        m_object.m_debugLevel = level;
    }
    ~t_baseDebugLevelScope() { m_object.m_debugLevel = m_saved; }
    t_baseDebugLevelScope(const t_baseDebugLevelScope&) = delete;
    t_baseDebugLevelScope& operator=(const t_baseDebugLevelScope&) = delete;

private:
    INTEG_topClass& m_object;
    int m_saved;
};

}  // namespace

void INTEG_interfaceEvalIneqGroup::evalGroupNoTime(double* values, double* limits)
{
    const INTEG_simula* model = INTEG_simula::s_current;
    evalGroup(values, limits, model != nullptr ? model->TIME : 0.0);
}

// --- construction and binding --------------------------------------------------------------------

INTEG_inequalities::INTEG_inequalities(void*) : INTEG_topClass(false, false, nullptr, nullptr)
{
    setTraceProgramme(true);
    setLogProgramme(true);
}

INTEG_inequalities::~INTEG_inequalities()
{
    m_destroying = true;
    try {
        clearAllGroups();
    } catch (...) {
    }
}

INTEG_topClass* INTEG_inequalities::topClass()
{
    if (m_model != nullptr && m_model->mainModel() != nullptr) return m_model->mainModel();
    return this;
}

void INTEG_inequalities::setModel(INTEG_simula* model)
{
    m_model = model;
    INTEG_simula::s_current = model;
}

void INTEG_inequalities::setInitialConvergentError(double error)
{
    m_initialConvergentError = error < 0.0 ? std::numeric_limits<double>::max() : error;
}

void INTEG_inequalities::setDebugLevel(int level)
{
    try {
        if (level != m_debugLevel) m_hasOwnDebugLevel = true;
        if (level >= 0)
            m_debugLevel = level;
        else if (m_model != nullptr)
            m_debugLevel = m_model->m_debugLevel;
    } catch (...) {
    }
}

void INTEG_inequalities::setNCPparams(double eps, double lambda, double p)
{
    m_ncpParams[0] = eps;
    m_ncpParams[1] = lambda;
    m_ncpParams[2] = p;
}

int INTEG_inequalities::getIndexOfProblem()
{
    INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
    return solver != nullptr ? solver->inequalityProblemIndex : 0;
}

bool INTEG_inequalities::setCurrInternalSteadyStatus(const INTEG_calculation_stamp& stamp)
{
    m_currInternalSteadyStatus = stamp;
    return true;
}

int INTEG_inequalities::debugLevel() const
{
    return m_hasOwnDebugLevel ? m_debugLevel : INTEG_topClass::debugLevel();
}

bool INTEG_inequalities::setMethod(const std::string& group, int method)
{
    try {
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroupName(group), 0);
            return false;
        }
        switch (method) {
        case DIRECT_CHANGE_RESIDUE:
        case CHANGE_RESIDUE:
        case NCP_RESIDUE:
            g->method = static_cast<INE_METHOD>(method);
            break;
        case CHECK_ALL_LIMIT:
        case IMPROVED_CHECK_ALL_LIMIT:
            g->method = static_cast<INE_METHOD>(method);
            msg(ineText::methodNotAvailable(method), 1);
            break;
        default:
            g->method = IMPROVED_CHANGE_RESIDUE;
            msg(ineText::methodNotAvailable(method), 1);
            break;
        }
        report(ineText::methodChanged(getMethodString(g->method)), 2);
        return true;
    } catch (...) {
        return false;
    }
}

std::string INTEG_inequalities::getMethodString(const INE_METHOD& method)
{
    return ineText::methodName(method);
}

bool INTEG_inequalities::startResiduesFunction()
{
    report(ineText::residuesFunctionObsolete(), 0);
    return false;
}

// --- groups and inequalities ---------------------------------------------------------------------

INTEG_inequalities::INE_group* INTEG_inequalities::getGroup(const std::string& name)
{
    try {
        const auto found = m_groups.find(name);
        return found != m_groups.end() ? &found->second : nullptr;
    } catch (...) {
        return nullptr;
    }
}

INTEG_inequalities::INTEG_inequality* INTEG_inequalities::getInequality(INE_group* group,
                                                                         const std::string& name)
{
    if (group == nullptr) return nullptr;
    for (INTEG_inequality& inequality : group->inequalities) {
        if (inequality.name == name) return &inequality;
    }
    return nullptr;
}

bool INTEG_inequalities::addGroup(const std::string& name, int type,
                                  INTEG_interfaceEvalIneqGroup* evaluator, bool keepMain)
{
    try {
        if (getGroup(name) != nullptr) {
            report(ineText::groupExists(name), 0);
            return false;
        }
        INE_group group;
        group.name = name;
        const bool saturated = type != kDominating;
        group.type = saturated ? kSaturated : kDominating;
        group.method = saturated ? DIRECT_CHANGE_RESIDUE : CHANGE_RESIDUE;
        group.keepMain = keepMain;
        if (evaluator != nullptr) group.evaluator = t_keptEvaluator(evaluator->clone());
        m_groups.emplace(name, std::move(group));

        msg(ineText::groupAdded(name, saturated), 1);
        html(ineText::groupAddedHtml(escapeHtmlText(name), saturated), 1, false);
        if (m_groups.size() > 1) m_used.addNewLevel();
        return true;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::addInequality(const std::string& group, const std::string& name,
                                       int sign, int type, double K)
{
    try {
        if (name.empty()) {
            report(ineText::emptyInequalityName(), 0);
            return false;
        }
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroup(group), 0);
            return false;
        }
        if (getInequality(g, name) != nullptr) {
            report(ineText::alreadyInGroup(name, group), 0);
            return false;
        }
        const bool main = g->inequalities.empty();
        const bool saturated = g->type == kSaturated;
        std::string refusal;
        if (main && !saturated) {
            if (sign == S_Equal)
                refusal = ineText::dominatingMainSign();
            else if (type != T_NoType)
                refusal = ineText::typeMustBeNoType();
        } else if (main) {
            if (sign != S_Equal)
                refusal = ineText::saturatedMainSign();
            else if (type != T_NoType)
                refusal = ineText::typeMustBeNoType();
        } else if (!saturated) {
            if (type != T_NoType) refusal = ineText::typeMustBeNoType();
        } else {
            if (type == T_NoType)
                refusal = ineText::saturatedNoTypeRefused();
            else if (sign == S_Equal)
                refusal = ineText::saturatedAssociatedSign();
        }
        if (refusal.empty() && !isKnownCode(type)) refusal = ineText::typeNotAllowed();
        if (refusal.empty() && !isKnownCode(sign)) refusal = ineText::signNotAllowed();
        if (!refusal.empty()) {
            report(ineText::refusalHead(name, group, main) + refusal, 0);
            return false;
        }

        INTEG_inequality inequality;
        inequality.name = name;
        inequality.sign = static_cast<INTEG_inequality_SIGN>(sign);
        inequality.type = static_cast<INTEG_inequality_TYPE>(type);
        g->inequalities.push_back(inequality);
        if (name.find(kInitMark) != std::string::npos)
            g->initIndex = static_cast<int>(g->inequalities.size()) - 1;

        const bool withType = saturated && !main;
        msg(ineText::inequalityAdded(name, group, main, sign, type, withType, K), 1);
        html("<p>" +
                 ineText::inequalityAdded(escapeHtmlText(name), escapeHtmlText(group), main, sign,
                                          type, withType, K) +
                 "</p>",
             1, false);
        m_used.addBranchGroup();
        return true;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::setActiveIneGroup(std::string group, bool activate, int index)
{
    try {
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroupName(group), 0);
            return false;
        }
        const std::string word = ineText::activationWord(activate);
        if (index == 1) {
            report(ineText::mainCannotChange(word, group), 1);
            return false;
        }
        if (index > 1 && index <= static_cast<int>(g->inequalities.size())) {
            INTEG_inequality& inequality = g->inequalities[static_cast<std::size_t>(index) - 1];
            inequality.active = activate;
            report(ineText::activated(inequality.name, index, word, group), 1);
            return true;
        }
        report(ineText::activationWrongIndex(word, group, index), 1);
        return false;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::setActiveIneGroup(std::string group, bool activate, std::string name)
{
    try {
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroupName(group), 0);
            return false;
        }
        for (std::size_t i = 0; i < g->inequalities.size(); ++i) {
            if (g->inequalities[i].name == name)
                return setActiveIneGroup(group, activate, static_cast<int>(i) + 1);
        }
        report(ineText::noSuchInequality(name, group), 0);
        return false;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::setGroupFrozen(std::string group, bool freeze, int index)
{
    try {
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroupName(group), 0);
            return false;
        }
        bool result = true;
        if (index != -1) {
            if (index >= 1 && index <= static_cast<int>(g->inequalities.size())) {
                g->current = index - 1;
            } else {
                report(ineText::freezeWrongIndex(group, index), 1);
                result = false;
            }
        }
        g->frozen = freeze;
        report(freeze ? ineText::frozen(group, g->current + 1) : ineText::unfrozen(group), 1);
        return result;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::setGroupFrozen(std::string group, bool freeze, std::string name)
{
    try {
        INE_group* g = getGroup(group);
        if (g == nullptr) {
            report(ineText::notAGroupName(group), 0);
            return false;
        }
        if (name.empty()) return setGroupFrozen(group, freeze, -1);
        for (std::size_t i = 0; i < g->inequalities.size(); ++i) {
            if (g->inequalities[i].name == name)
                return setGroupFrozen(group, freeze, static_cast<int>(i) + 1);
        }
        report(ineText::noSuchInequality(name, group), 0);
        return false;
    } catch (...) {
        return false;
    }
}

void INTEG_inequalities::clearAllGroups()
{
    for (auto& entry : m_groups) {
        entry.second.evaluator.reset();
        entry.second.inequalities.clear();
    }
    m_groups.clear();
    m_used.clear();
}

// --- the tree of tried combinations ------------------------------------------------------------

int INTEG_inequalities::INTEG_ineUse::addBranchGroup()
{
    if (!expanded) {
        children.emplace_back();
        return 0;
    }
    int last = 0;
    for (INTEG_ineUse& child : children) last = child.addBranchGroup();
    return 1 + last;
}

void INTEG_inequalities::INTEG_ineUse::addNewLevel()
{
    if (!expanded) {
        expanded = true;
        return;
    }
    for (INTEG_ineUse& child : children) child.addNewLevel();
}

void INTEG_inequalities::INTEG_ineUse::clear()
{
    children.clear();
    status = 10;
    expanded = false;
}

void INTEG_inequalities::INTEG_ineUse::clearValues()
{
    status = 10;
    for (INTEG_ineUse& child : children) child.clearValues();
}

INTEG_inequalities::INTEG_ineUse& INTEG_inequalities::INTEG_ineUse::reached(
    const std::vector<int>& seq, int start)
{
    INTEG_ineUse* node = this;
    for (std::size_t k = start > 0 ? static_cast<std::size_t>(start) : 0; k < seq.size(); ++k) {
        const int index = seq[k];
        if (index < 0 || static_cast<std::size_t>(index) >= node->children.size()) break;
        node = &node->children[static_cast<std::size_t>(index)];
    }
    return *node;
}

bool INTEG_inequalities::INTEG_ineUse::isSecuenceUsed(std::vector<int>& seq, int start)
{
    return reached(seq, start).status == 30;
}

void INTEG_inequalities::INTEG_ineUse::setUsedSecuence(std::vector<int>& seq, bool& used,
                                                        int start)
{
    reached(seq, start).status = used ? 30 : 20;
}

void INTEG_inequalities::INTEG_ineUse::getUsedSecuence(std::vector<int>& seq, bool& used,
                                                        int start)
{
    used = reached(seq, start).status == 30;
}

void INTEG_inequalities::INTEG_ineUse::printStatus(int depth)
{
    for (INTEG_ineUse& child : children) child.printStatus(depth + 1);
}

namespace {

std::vector<int> currentSequence(const std::map<std::string, INTEG_inequalities::INE_group>& groups)
{
    std::vector<int> seq;
    seq.reserve(groups.size());
    for (const auto& entry : groups) seq.push_back(entry.second.current);
    return seq;
}

}  // namespace

void INTEG_inequalities::setCurrentSecuenceAsUsed(bool used)
{
    std::vector<int> seq = currentSequence(m_groups);
    if (!seq.empty() && seq[0] >= 0 && static_cast<std::size_t>(seq[0]) < m_used.children.size()) {
        m_used.children[static_cast<std::size_t>(seq[0])].setUsedSecuence(seq, used, 1);
        return;
    }
    m_used.status = used ? 30 : 20;
}

bool INTEG_inequalities::isCurrentSecuenceUsed()
{
    std::vector<int> seq = currentSequence(m_groups);
    if (!seq.empty() && seq[0] >= 0 && static_cast<std::size_t>(seq[0]) < m_used.children.size())
        return m_used.children[static_cast<std::size_t>(seq[0])].isSecuenceUsed(seq, 1);
    return m_used.status == 30;
}

// --- message channels ----------------------------------------------------------------------------

void INTEG_inequalities::msg(std::string text, const int& level)
{
    if (level != 1 || debugLevel() < 1) return;
    if (!topClass()->traceProgramme()) return;
    std::cout << text << std::flush;
}

void INTEG_inequalities::html(std::string text, const int& level, const bool& escape)
{
    if (m_destroying || debugLevel() < level) return;
    if (escape) {
        std::string escaped;
        escaped.reserve(text.size());
        for (const char c : text) {
            if (c == '<')
                escaped += "&lt;";
            else if (c == '\n')
                escaped += "<br>";
            else
                escaped += c;
        }
        text.swap(escaped);
    }
    logDirect(text);
}

void INTEG_inequalities::report(const std::string& text, int level)
{
    msg(text, level);
    html(text, level, true);
}

void INTEG_inequalities::logDirect(std::string& text)
{
    INTEG_topClass* top = topClass();
    TKI_manager* manager = top->manager();
    if (manager == nullptr) return;
    const t_baseDebugLevelScope scope(*this, debugLevel());
    std::ostringstream message;
    message << text;
    const bool active = !top->silentMode() && top->logProgramme();
    manager->logDirect(top->pointLogFlag, kLogDirectTime, kLogTag, message, active,
                       top->debugLevel());
}

void INTEG_inequalities::logEventDetailed(const std::string& text, const bool& a, const bool& b,
                                          int n)
{
    INTEG_topClass* top = topClass();
    INTEG_topClass* main = top->mainModel();
    TKI_manager* manager = main != nullptr ? main->manager() : nullptr;
    if (manager == nullptr) return;
    const t_baseDebugLevelScope scope(*this, debugLevel());
    std::ostringstream message;
    message << text;
    const bool silent = top->silentMode();
    manager->logEvent(top->pointLogFlag, TKI_NO_LOG_TIME, kLogTag, message, silent, a, b,
                      top->debugLevel(), top->digits, std::string(), n);
}

std::string INTEG_inequalities::num2str(int value)
{
    return std::to_string(value);
}

std::string INTEG_inequalities::num2str(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(17) << value;
    return text.str();
}

void INTEG_inequalities::tabString(std::string& s, int column)
{
    if (column > 0 && s.size() < static_cast<std::size_t>(column))
        s.append(static_cast<std::size_t>(column) - s.size(), ' ');
}
