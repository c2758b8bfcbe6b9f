// The FMU's model description: well-formed (xmllint), within the FMI 2.0 standard's rules (an
// outside checker in Debian's Python, itself shown to catch broken descriptions), and true to the
// library it comes with: every value reference reads its variable's start value, and the
// Derivatives order is the order of the continuous states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FMU_master.h"
#include "test_support.h"

namespace {

const std::string kChecker = std::string(TEST_SOURCE_ROOT) + "/tests/fmu/data/check_model_description.py";

using fmutest::description;
using fmutest::fmu;

std::string descriptionPath()
{
    return fmutest::fmuFolder() + "/modelDescription.xml";
}

testsupport::CommandResult check(const std::string& path)
{
    return testsupport::runCommand(std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(kChecker) +
                                   " " + testsupport::shellQuote(path) + " 2>&1");
}

}  // namespace

TEST(FmuDescription, IsWellFormedAndKeepsTheStandardsRules)
{
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    EXPECT_EQ(testsupport::xmllint("--noout", descriptionPath()), "");
    const testsupport::CommandResult result = check(descriptionPath());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(description().modelIdentifier, FMU_IDENTIFIER);
    EXPECT_EQ(std::string(fmu().fmi2GetTypesPlatform()), "default");
    EXPECT_EQ(std::string(fmu().fmi2GetVersion()), "2.0");
}

// Each broken copy of the description is refused with the rule it breaks, so that a pass above
// means the rules were looked at.
TEST(FmuDescription, TheCheckerRefusesBrokenDescriptions)
{
    const std::string good = testsupport::readFile(descriptionPath());
    struct Case {
        const char* what;
        std::string from, to;
        const char* expected;
    };
    const fmutest::Variable& first = description().variables.front();
    const std::string firstReference = "valueReference=\"" + std::to_string(first.reference) + "\"";
    const Case cases[] = {
        {"a value reference used twice", "valueReference=\"2\"", firstReference, "is used twice"},
        {"an input with an initial value kind", "causality=\"input\" variability=\"continuous\"",
         "causality=\"input\" variability=\"continuous\" initial=\"exact\"", "initial exact is not allowed"},
        {"a calculated output with a start value", "initial=\"calculated\">\n      <Real",
         "initial=\"calculated\">\n      <Real start=\"1\"", "must not have a start value"},
        {"an unknown attribute", "fmiVersion=\"2.0\"", "fmiVersion=\"2.0\" speed=\"fast\"", "unknown attribute speed"},
        {"a derivative naming no variable", "derivative=\"", "derivative=\"9", "names no Real variable"},
        {"a missing guid", "guid=\"", "id=\"", "needs guid"},
        {"an Unknown without its index", "<Outputs>\n      <Unknown index=", "<Outputs>\n      <Unknown i=",
         "unknown attribute i"},
        {"a listed output that is no output", "causality=\"output\" variability=\"continuous\" initial=\"calculated\"",
         "causality=\"local\" variability=\"continuous\" initial=\"calculated\"", "ModelStructure/Outputs is"},
        {"a parameter that may change continuously", "causality=\"input\" variability=\"continuous\"",
         "causality=\"parameter\" variability=\"continuous\"", "is not allowed"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = good.find(c.from);
        ASSERT_NE(at, std::string::npos);
        std::string broken = good;
        broken.replace(at, c.from.size(), c.to);
        const std::string path = dir.file("broken.xml");
        testsupport::writeFile(path, broken);
        const testsupport::CommandResult result = check(path);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    }
}

// Right after initialisation every variable with a start value reads it back through its value
// reference: the description's references are the library's.
TEST(FmuDescription, EveryValueReferenceReadsItsStartValue)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance instance(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(instance.start(0.0, 1.0));
        int checked = 0;
        for (const fmutest::Variable& v : description().variables) {
            if (v.start.empty()) continue;
            SCOPED_TRACE(v.name);
            ++checked;
            if (v.type == "Real") EXPECT_EQ(instance.real(v.name), std::strtod(v.start.c_str(), nullptr));
            else if (v.type == "Integer") EXPECT_EQ(instance.integer(v.name), std::atoi(v.start.c_str()));
            else if (v.type == "String") EXPECT_EQ(instance.text(v.name), v.start);
            else if (v.type == "Boolean") {
                fmi2Boolean value = -1;
                EXPECT_EQ(fmu().fmi2GetBoolean(instance.component(), &v.reference, 1, &value), fmi2OK);
                EXPECT_EQ(value != 0, v.start == "true");
            }
        }
        EXPECT_GT(checked, 5);
    }
}

TEST(FmuDescription, TheDerivativesListTheStatesInTheirOrder)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance instance(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(instance.start(0.0, 1.0));
        const std::size_t n = description().derivatives.size();
        ASSERT_GT(n, 0u);
        std::vector<double> x(n);
        ASSERT_EQ(fmu().fmi2GetContinuousStates(instance.component(), x.data(), n), fmi2OK);
        for (std::size_t i = 0; i < n; ++i) {
            const fmutest::Variable& derivative = description().variables.at(description().derivatives[i] - 1);
            const fmutest::Variable& state = description().variables.at(derivative.derivative - 1);
            SCOPED_TRACE(state.name);
            EXPECT_EQ(x[i], instance.real(state.name));
        }
    }
}
