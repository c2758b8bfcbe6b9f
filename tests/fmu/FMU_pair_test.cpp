// Both sample FMUs in one process, as an importer that couples them runs them: each unzipped into
// a folder of its own and loaded from there, then run alone, one after the other (each after the
// other's instance has been freed), and instantiated together and stepped in turn. Every row of a
// run is every variable of the description, so a run that read the other FMU's configuration or
// answered placeholders shows at once. The runs reach no file of the build tree but this program
// and the two archives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FMU_master.h"
#include "test_support.h"

namespace {

const fmutest::Unit& tj1()
{
    return fmutest::unit(FMU_TJ1_FILE, "tesk_tj1");
}

const fmutest::Unit& ball()
{
    return fmutest::unit(FMU_BALL_FILE, "tesk_ball");
}

// TJ1's ACCEL case (the fuel step at 0.5 s, the limiter at 12300 rpm); the ball as it comes.
std::map<std::string, double> inputsOf(const fmutest::Unit& unit)
{
    if (&unit == &ball()) return {};
    return {{"WFCMD", 0.5}, {"ALT", 0.0}, {"MN", 0.0}, {"DWFSTEP", 0.1}, {"TSTEP", 0.5}, {"NLIM", 12300.0}};
}

using Row = std::vector<std::string>;

Row rowOf(const fmutest::Unit& unit, fmi2Component c)
{
    return fmutest::valuesOf(*unit.library, unit.description, c);
}

struct Rows {
    std::vector<Row> rows;
    bool operator==(const Rows& other) const { return rows == other.rows; }
};

const double kStep = 0.1;
const int kSteps = 30;

// A co-simulation instance stepped by kStep, its row after each step.
class CoSimulated {
public:
    CoSimulated(const fmutest::Unit& unit, const char* name)
        : m_unit(unit), m_instance(*unit.library, unit.description, fmi2CoSimulation, name)
    {
    }
    bool start() { return m_instance.start(0.0, kSteps * kStep, inputsOf(m_unit)); }
    void step(int k)
    {
        const double t = fmutest::communicationPoint(k, kStep);
        EXPECT_EQ(m_unit.library->fmi2DoStep(m_instance.component(), t, kStep, fmi2True), fmi2OK) << k;
        m_rows.rows.push_back(rowOf(m_unit, m_instance.component()));
    }
    const Rows& rows() const { return m_rows; }

private:
    const fmutest::Unit& m_unit;
    fmutest::Instance m_instance;
    Rows m_rows;
};

Rows coSimulatedAlone(const fmutest::Unit& unit)
{
    CoSimulated run(unit, "alone");
    EXPECT_TRUE(run.start());
    for (int k = 0; k < kSteps; ++k) run.step(k);
    return run.rows();
}

// Model exchange by the master's RK4 in steps of 0.01 up to 2 s: every state sample, and the row
// of every variable at the end of each piece of kStep.
const double kExchangeStop = 2.0;

void sampleStates(double t, const std::vector<double>& x, void* data)
{
    Row row;
    char text[40];
    std::snprintf(text, sizeof text, "t=%.17g", t);
    row.push_back(text);
    for (const double value : x) {
        std::snprintf(text, sizeof text, "%.17g", value);
        row.push_back(text);
    }
    static_cast<Rows*>(data)->rows.push_back(row);
}

class Exchanged {
public:
    Exchanged(const fmutest::Unit& unit, const char* name)
        : m_unit(unit), m_instance(*unit.library, unit.description, fmi2ModelExchange, name)
    {
    }
    bool start()
    {
        if (!m_instance.start(0.0, kExchangeStop, inputsOf(m_unit))) return false;
        m_driver = std::make_unique<fmutest::ExchangeDriver>(m_instance, m_unit.description, 0.0, 0.01, kExchangeStop,
                                                             &sampleStates, &m_states);
        return true;
    }
    void advance(double until)
    {
        m_driver->advance(until);
        m_rows.rows.push_back(rowOf(m_unit, m_instance.component()));
    }
    bool finished() const { return m_driver->finished(); }
    Rows rows() const
    {
        Rows all = m_states;
        all.rows.insert(all.rows.end(), m_rows.rows.begin(), m_rows.rows.end());
        return all;
    }

private:
    const fmutest::Unit& m_unit;
    fmutest::Instance m_instance;
    std::unique_ptr<fmutest::ExchangeDriver> m_driver;
    Rows m_states, m_rows;
};

Rows exchangedAlone(const fmutest::Unit& unit)
{
    Exchanged run(unit, "alone");
    EXPECT_TRUE(run.start());
    for (int k = 1; !run.finished() && !testing::Test::HasFailure(); ++k) run.advance(k * kStep);
    return run.rows();
}

// The value of a variable in a row.
double valueIn(const Row& row, const std::string& name)
{
    for (const std::string& field : row)
        if (field.compare(0, name.size() + 1, name + "=") == 0)
            return std::strtod(field.c_str() + name.size() + 1, nullptr);
    ADD_FAILURE() << "no " << name << " in the row";
    return 0.0;
}

}  // namespace

TEST(FmuPair, CoSimulationAloneAndTogether)
{
    const fmutest::QuietOutput quiet;
    const Rows ballFirst = coSimulatedAlone(ball());
    const Rows engine = coSimulatedAlone(tj1());
    const Rows ballAgain = coSimulatedAlone(ball());
    ASSERT_EQ(engine.rows.size(), static_cast<std::size_t>(kSteps));
    ASSERT_EQ(ballFirst.rows.size(), static_cast<std::size_t>(kSteps));
    // The runs are the models' own: the spool after three steps of ACCEL, the ball's first impact.
    EXPECT_NEAR(valueIn(engine.rows[2], "N"), 11939.338065589085, 1e-6);
    EXPECT_NEAR(valueIn(ballFirst.rows.back(), "TLAST"), 1.4278431229270643, 1e-6);
    EXPECT_TRUE(ballAgain == ballFirst);

    Rows engineTogether, ballTogether;
    {
        CoSimulated first(tj1(), "engine");
        CoSimulated second(ball(), "ball");
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(second.start());
        for (int k = 0; k < kSteps; ++k) {
            first.step(k);
            second.step(k);
        }
        engineTogether = first.rows();
        ballTogether = second.rows();
    }
    EXPECT_TRUE(engineTogether == engine);
    EXPECT_TRUE(ballTogether == ballFirst);
    // And the other way round: the ball made first.
    {
        CoSimulated first(ball(), "ball");
        CoSimulated second(tj1(), "engine");
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(second.start());
        for (int k = 0; k < kSteps; ++k) {
            second.step(k);
            first.step(k);
        }
        EXPECT_TRUE(first.rows() == ballFirst);
        EXPECT_TRUE(second.rows() == engine);
    }
}

TEST(FmuPair, ModelExchangeAloneAndTogether)
{
    const fmutest::QuietOutput quiet;
    const Rows ballFirst = exchangedAlone(ball());
    const Rows engine = exchangedAlone(tj1());
    const Rows ballAgain = exchangedAlone(ball());
    ASSERT_GT(ballFirst.rows.size(), 200u);
    ASSERT_GT(engine.rows.size(), 200u);
    EXPECT_NEAR(valueIn(ballFirst.rows.back(), "TLAST"), 1.4278431229270643, 1e-6);
    EXPECT_TRUE(ballAgain == ballFirst);

    Exchanged first(tj1(), "engine");
    Exchanged second(ball(), "ball");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    for (int k = 1; !(first.finished() && second.finished()) && !testing::Test::HasFailure(); ++k) {
        if (!first.finished()) first.advance(k * kStep);
        if (!second.finished()) second.advance(k * kStep);
    }
    EXPECT_TRUE(first.rows() == engine);
    EXPECT_TRUE(second.rows() == ballFirst);
}

// The two runs above once more, in a child under strace from a fresh current folder and without
// LD_LIBRARY_PATH: no path of the build tree is asked for but this program and the archives.
TEST(FmuPair, TheRunsReachNothingOfTheBuildTree)
{
    ASSERT_TRUE(testsupport::haveProgram("strace"));
    testsupport::TempDir folder;
    const std::string trace = folder.file("trace.txt");
    const std::string program = fmutest::realPath("/proc/self/exe");
    ASSERT_NE(program, "/proc/self/exe");
    const testsupport::CommandResult result = testsupport::runCommand(
        "cd " + testsupport::shellQuote(folder.path()) +
        " && env -u LD_LIBRARY_PATH ASAN_OPTIONS=detect_leaks=0 strace -f -qq -s 4096 -e trace=%file -o " +
        testsupport::shellQuote(trace) + " " + testsupport::shellQuote(program) +
        " --gtest_filter=FmuPair.CoSimulationAloneAndTogether:FmuPair.ModelExchangeAloneAndTogether 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 2 tests."), std::string::npos) << result.output;

    ASSERT_TRUE(std::filesystem::is_directory(fmutest::buildTree())) << fmutest::buildTree();
    const std::regex quoted("\"(/[^\"]*)\"");
    std::istringstream lines(testsupport::readFile(trace));
    int binariesOpened = 0;
    for (std::string line; std::getline(lines, line);) {
        for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
            const std::string path = (*it)[1];
            if (path.find("/binaries/linux64/tesk_") != std::string::npos && line.find("openat(") != std::string::npos)
                ++binariesOpened;
            if (!fmutest::under(path, fmutest::buildTree())) continue;
            const bool archive = path == FMU_TJ1_FILE || path == FMU_BALL_FILE;
            EXPECT_TRUE(path == program || archive) << line;
        }
    }
    EXPECT_GE(binariesOpened, 2);
}
