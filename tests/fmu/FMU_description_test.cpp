// The FMU's model description: well-formed (xmllint), within the FMI 2.0 standard's rules (an
// outside checker in Debian's Python, itself shown to catch broken descriptions and every
// combination of causality, variability and initial written broken), and true to the library it
// comes with: every value reference reads its variable's start value, what the model changes is
// an output, and the Derivatives order is the order of the continuous states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

void expectRefused(const testsupport::TempDir& dir, const std::string& broken, const std::string& expected)
{
    const std::string path = dir.file("broken.xml");
    testsupport::writeFile(path, broken);
    const testsupport::CommandResult result = check(path);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
}

// The text with its first `from` replaced; fails the test when there is none.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A ScalarVariable element with the initial given (replaced or added after the variability).
std::string withInitial(const std::string& element, const std::string& initial)
{
    if (element.find(" initial=\"") != std::string::npos)
        return std::regex_replace(element, std::regex(" initial=\"[^\"]*\""), " initial=\"" + initial + "\"");
    return std::regex_replace(element, std::regex("( variability=\"[^\"]*\")"), "$1 initial=\"" + initial + "\"");
}

// The description with the ScalarVariable element of `name` changed.
std::string withVariable(std::string text, const std::string& name,
                         const std::function<std::string(std::string)>& change)
{
    const std::size_t begin = text.find("<ScalarVariable name=\"" + name + "\"");
    const std::size_t end = text.find("</ScalarVariable>", begin);
    EXPECT_NE(begin, std::string::npos) << name;
    EXPECT_NE(end, std::string::npos) << name;
    if (begin == std::string::npos || end == std::string::npos) return text;
    return text.replace(begin, end - begin, change(text.substr(begin, end - begin)));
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
        {"an unknown attribute", "fmiVersion=\"2.0\"", "fmiVersion=\"2.0\" speed=\"fast\"", "unknown attribute speed"},
        {"a derivative naming no variable", "derivative=\"", "derivative=\"9", "names no Real variable"},
        {"a missing guid", "guid=\"", "id=\"", "needs guid"},
        {"an Unknown without its index", "<Outputs>\n      <Unknown index=", "<Outputs>\n      <Unknown i=",
         "unknown attribute i"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = good.find(c.from);
        ASSERT_NE(at, std::string::npos);
        std::string broken = good;
        broken.replace(at, c.from.size(), c.to);
        expectRefused(dir, broken, c.expected);
    }
}

// Every combination of causality, variability and initial that the description writes is broken
// in each way the standard forbids for it (a variability not allowed with the causality, the start
// value missing or where none may be, an initial not allowed, an output not listed or an initial
// unknown left out), and the checker refuses each with the rule broken.
TEST(FmuDescription, TheCheckerKnowsEveryCombinationWritten)
{
    const std::string good = testsupport::readFile(descriptionPath());
    // A variability and an initial that the standard's table refuses with each causality (none
    // for a local, which may have any variability, or an output's "initial").
    const std::map<std::string, std::string> refusedVariability = {
        {"parameter", "continuous"}, {"input", "fixed"}, {"output", "fixed"}};
    const std::map<std::string, std::string> refusedInitial = {{"parameter", "calculated"}, {"input", "exact"}};
    std::set<std::string> combinations;
    testsupport::TempDir dir;
    for (const fmutest::Variable& v : description().variables) {
        const std::string combination = v.causality + " " + v.variability + " " +
                                        (v.initial.empty() ? "-" : v.initial) + (v.hasStart ? " start" : "");
        if (!combinations.insert(combination).second) continue;
        SCOPED_TRACE(combination + " (" + v.name + ")");
        const auto broken = [&](const std::function<std::string(std::string)>& change, const std::string& expected) {
            expectRefused(dir, withVariable(good, v.name, change), expected);
        };
        const auto found = refusedVariability.find(v.causality);
        if (found != refusedVariability.end()) {
            broken(
                [&](std::string e) {
                    return replaced(e, "variability=\"" + v.variability + "\"", "variability=\"" + found->second + "\"");
                },
                "causality " + v.causality + " with variability " + found->second + " is not allowed");
        }
        if (v.hasStart) {
            broken([](std::string e) { return std::regex_replace(e, std::regex(" start=\"[^\"]*\""), ""); },
                   "needs a start value");
        } else {
            broken([&](std::string e) { return replaced(e, "<" + v.type, "<" + v.type + " start=\"1\""); },
                   "must not have a start value");
        }
        const auto initial = refusedInitial.find(v.causality);
        if (initial != refusedInitial.end()) {
            broken([&](std::string e) { return withInitial(e, initial->second); },
                   "initial " + initial->second + " is not allowed for " + v.causality + " " + v.variability);
        }
        if (v.causality == "output") {
            broken([](std::string e) { return replaced(e, "causality=\"output\"", "causality=\"local\""); },
                   "ModelStructure/Outputs is");
            // Another initial the output may have, with or without its start value: the initial
            // unknowns then no longer match.
            if (v.initial == "calculated") {
                broken(
                    [&](std::string e) {
                        return replaced(withInitial(e, "exact"), "<" + v.type, "<" + v.type + " start=\"1\"");
                    },
                    "ModelStructure/InitialUnknowns is");
            } else if (v.initial == "approx") {
                broken([](std::string e) { return withInitial(e, "exact"); }, "ModelStructure/InitialUnknowns is");
            } else {
                broken([](std::string e) {
                    return std::regex_replace(withInitial(e, "calculated"), std::regex(" start=\"[^\"]*\""), "");
                }, "ModelStructure/InitialUnknowns is");
            }
        }
    }
    // What the sample FMUs write: parameters, outputs both calculated and exact, and TJ1's inputs.
    EXPECT_GE(combinations.size(), 4u);
}

// In initialisation mode (before the initial point is solved at its end) every variable whose
// start value stands there (an input, or initial exact) reads it back through its value
// reference: the description's references are the library's.
TEST(FmuDescription, EveryValueReferenceReadsItsStartValue)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance instance(fmu(), description(), fmi2CoSimulation);
        ASSERT_EQ(fmu().fmi2SetupExperiment(instance.component(), fmi2False, 0.0, 0.0, fmi2True, 1.0), fmi2OK);
        ASSERT_EQ(fmu().fmi2EnterInitializationMode(instance.component()), fmi2OK);
        int checked = 0;
        for (const fmutest::Variable& v : description().variables) {
            if (v.start.empty() || v.initial == "approx") continue;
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

// What the model itself changes during a run is an output or a local, never an input or a
// parameter (those stay as the master gave them): a co-simulation run without a single set,
// every variable followed from step to step.
TEST(FmuDescription, WhatTheModelChangesIsAnOutput)
{
    const fmutest::QuietOutput quiet;
    std::set<std::string> changed;
    {
        fmutest::Instance instance(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(instance.start(0.0, 3.0));
        std::vector<std::string> previous = fmutest::valuesOf(fmu(), description(), instance.component());
        for (int k = 0; k < 30; ++k) {
            const double t = fmutest::communicationPoint(k, 0.1);
            ASSERT_EQ(fmu().fmi2DoStep(instance.component(), t, 0.1, fmi2True), fmi2OK) << k;
            const std::vector<std::string> now = fmutest::valuesOf(fmu(), description(), instance.component());
            for (std::size_t i = 0; i < now.size(); ++i)
                if (now[i] != previous[i]) changed.insert(description().variables[i].name);
            previous = now;
        }
    }
    EXPECT_GE(changed.size(), 3u);
    for (const fmutest::Variable& v : description().variables) {
        SCOPED_TRACE(v.name);
        if (changed.count(v.name) != 0) {
            EXPECT_TRUE(v.causality == "output" || v.causality == "local") << v.causality;
        }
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
