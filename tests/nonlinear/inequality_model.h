#pragma once
// Inequality problems for the tests (header only): an evaluator whose values and limits are a
// function of the unknowns the residue routine last received, and a residue routine that asks
// the inequality object for the residue of each group in turn (optionally followed by ordinary
// equations), as generated model code does.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver_fixture.h"

namespace inequalitytest {

// The unknowns the residue routine is evaluating, shared with the evaluators.
struct Point {
    std::vector<double> x;
};

// values[i], limits[i] from the point. Counts its clones and releases, which all copies share.
class Evaluator : public INTEG_interfaceEvalIneqGroup {
public:
    using Function = std::function<void(const Point& p, double* values, double* limits)>;
    struct Counts {
        int clones = 0;
        int releases = 0;
        int timeless = 0;
        std::vector<double> times;
    };

    Evaluator(const Point& point, Function f, Counts* counts = nullptr)
        : point_(point), f_(std::move(f)), counts_(counts)
    {
    }
    void evalGroup(double* values, double* limits, double time) override
    {
        if (counts_ != nullptr) counts_->times.push_back(time);
        f_(point_, values, limits);
    }
    INTEG_interfaceEvalIneqGroup* clone() override
    {
        if (counts_ != nullptr) ++counts_->clones;
        return new Evaluator(point_, f_, counts_);
    }
    void release() override
    {
        if (counts_ != nullptr) ++counts_->releases;
        delete this;
    }

private:
    const Point& point_;
    Function f_;
    Counts* counts_;
};

// The residues: one per group (in the order given), then the extra equations.
class Residues : public INTEG_interfaceFresAlg {
public:
    using Extra = std::function<void(const double* x, double* r)>;

    Residues(INTEG_inequalities& object, Point& point, std::vector<std::string> groups,
             int extraCount = 0, Extra extra = nullptr)
        : object_(object), point_(point), groups_(std::move(groups)), extraCount_(extraCount),
          extra_(std::move(extra))
    {
    }
    bool isEmpty() override { return false; }
    void callResidues(int* n, double* x, double* r, int* flag) override
    {
        ++calls;
        flags.push_back(*flag);
        if (before) before();
        point_.x.assign(x, x + *n);
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            int index = 0;
            r[g] = object_.getResidueOfGroup(groups_[g], time, &index);
            enforced.push_back(index);
        }
        if (extra_) extra_(x, r + groups_.size());
    }
    int size() const { return static_cast<int>(groups_.size()) + extraCount_; }

    int calls = 0;
    double time = 0.0;
    std::vector<int> flags;
    // The enforced inequality (from 1) each group answered, in call order.
    std::vector<int> enforced;
    std::function<void()> before;

private:
    INTEG_inequalities& object_;
    Point& point_;
    std::vector<std::string> groups_;
    int extraCount_;
    Extra extra_;
};

// Access to the object's protected operations.
class Exposed : public INTEG_inequalities {
public:
    using INTEG_inequalities::calculateDeviation;
    using INTEG_inequalities::compareValues;
    using INTEG_inequalities::debugLevel;
    using INTEG_inequalities::getNextEqualityAsMain;
    using INTEG_inequalities::html;
    using INTEG_inequalities::isCurrentSecuenceUsed;
    using INTEG_inequalities::isPossibleToChangeIneqNow;
    using INTEG_inequalities::msg;
    using INTEG_inequalities::selectDeviationAll;
    using INTEG_inequalities::selectDeviationGreater;
    using INTEG_inequalities::selectDeviationLower;
    using INTEG_inequalities::setCurrentSecuenceAsUsed;
    using INTEG_inequalities::tabString;
    using INTEG_inequalities::updateInequalitiesOfGroup;
};

// A model with an inequality object bound to it, at the given DEBUG_LEVEL; with `logged` its
// HTML log is written into a temporary folder (which is also the destination path).
struct Problem {
    testsupport::TempDir dir;
    testsupport::SolverModel model;
    Exposed object;
    Point point;

    explicit Problem(int debugLevel = 0, bool logged = false)
    {
        model.m_debugLevel = debugLevel;
        model.setLogProgramme(logged);
        if (logged) {
            model.manager()->errors_setLogIsActive(true, dir.path());
            model.manager()->errors_setDestinationPath(dir.path().c_str());
        }
        model.getSolver();
        model.iniInequalityClass(&object);
        capturedScreen().clear();
    }
    INTEG_solver& solver() { return *model.getSolver(); }
    // The simulation log so far (finished; more text continues it); "" without one.
    std::string log()
    {
        model.manager()->errors_close();
        return fileOrEmpty(dir.path() + "/simulation.log.html");
    }
    // A page of the "log" folder; "" when it does not exist.
    std::string page(const std::string& name) const { return fileOrEmpty(dir.path() + "/log/" + name); }

private:
    static std::string fileOrEmpty(const std::string& path)
    {
        return fileExists(path) ? testsupport::readFile(path) : std::string();
    }
};

}  // namespace inequalitytest
