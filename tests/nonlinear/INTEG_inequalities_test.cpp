// The inequality object's declarations: groups and inequalities with their refusals, the
// activation, freezing and method of a group, the settings, the tree of tried combinations, the
// two message channels and the copies of an object with its evaluators.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "inequality_model.h"

using inequalitytest::Evaluator;
using inequalitytest::Exposed;
using inequalitytest::Point;
using inequalitytest::Problem;

namespace {

// The text of a level-0 message as the log channel writes it.
std::string escapedForLog(const std::string& text)
{
    // Only '<' and the line break are replaced; '>' and '&' pass through. So "<b>\n" becomes
    // "&lt;b><br>". Expected texts that hold neither come out unchanged, so the tests can run them
    // all through this helper.
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '\n')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

// Gives an Evaluator something to call. The copy test only counts clones and releases, so one zero
// value against one zero limit is enough.
void fill(const Point&, double* values, double* limits)
{
    values[0] = limits[0] = 0.0;
}

// A saturated group "g" of a main equation, an upper and a lower limit.
void declareMainUpperLower(INTEG_inequalities& o)
{
    // A failing ASSERT here returns from this helper only, not from the test that called it.
    // Callers rely on the order of the additions: "main" lands at position 0, "up" at 1 and "low"
    // at 2.
    ASSERT_TRUE(o.addGroup("g", 2, nullptr, false));
    // Sign codes are 1 for '>', 2 for '<' and 3 for '='. Type codes are 1 for no limit type, 2 for
    // an upper limit and 3 for a lower one.
    ASSERT_TRUE(o.addInequality("g", "main", 3, 1, 0.0));
    ASSERT_TRUE(o.addInequality("g", "up", 2, 2, 0.0));
    ASSERT_TRUE(o.addInequality("g", "low", 1, 3, 0.0));
}

}  // namespace

// Each row offers one inequality "e" to a fresh group. What "e" is depends on its position: the
// first inequality of a group is its main one, later ones are associated, and the two roles have
// different rules.
TEST(InequalityDeclarations, AddInequalityRefusalsAndAcceptances)
{
    // Both heads stop before the closing quote of the group name, because the refusals go on
    // differently: "' so type", "' which is" or "' whose". Each row supplies that quote with its
    // ending.
    const std::string mainHead = "\nERROR: 'e' is the main inequality of the group 'g";
    const std::string assocHead = "\nERROR: 'e' is an associated inequality of the group 'g";
    struct Case {
        const char* what;
        int groupType;
        bool asMain;  // false: the group holds its main inequality already
        int sign, type;
        std::string message;  // empty: accepted
    };
    // The rows also fix the order of the checks. A dominating main with sign 3 and type 2 breaks
    // two rules and gets the sign message, while an associated inequality with both codes wrong
    // gets the type message.
    const std::vector<Case> cases = {
        {"dominating main '='", 1, true, 3, 1,
         mainHead + "' which is a dominating one so sign has to be '<' or '>'.\n\n"},
        {"dominating main with a limit type", 1, true, 2, 2, mainHead + "' so type has to be 'NOTYPE'.\n\n"},
        {"the sign rule comes first", 1, true, 3, 2,
         mainHead + "' which is a dominating one so sign has to be '<' or '>'.\n\n"},
        {"dominating main '<'", 1, true, 2, 1, ""},
        {"saturated main '<'", 2, true, 2, 1, mainHead + "' which is a saturated one so sign has to be '='.\n\n"},
        {"saturated main with a limit type", 2, true, 3, 3, mainHead + "' so type has to be 'NOTYPE'.\n\n"},
        {"saturated main '='", 2, true, 3, 1, ""},
        {"dominating associated with a limit type", 1, false, 1, 3,
         assocHead + "' so type has to be 'NOTYPE'.\n\n"},
        {"dominating associated '='", 1, false, 3, 1, ""},
        {"saturated associated without a type", 2, false, 2, 1,
         assocHead + "' which is a saturated one so type 'NOTYPE' is not allowed.\n\n"},
        {"saturated associated '='", 2, false, 3, 2,
         assocHead + "' which is a saturated one so sign has to be '<' or '>'.\n\n"},
        {"saturated associated upper '<'", 2, false, 2, 2, ""},
        // A dominating group refuses every type but 1 by its own rule first.
        {"dominating: type outside 1..3", 1, false, 1, 7, assocHead + "' so type has to be 'NOTYPE'.\n\n"},
        {"saturated: type outside 1..3", 2, false, 2, 7, assocHead + "' whose type is not alloweded.\n\n"},
        {"type before sign", 1, false, 0, 0, assocHead + "' so type has to be 'NOTYPE'.\n\n"},
        {"saturated: type out of range, sign out of range", 2, false, 9, 4,
         assocHead + "' whose type is not alloweded.\n\n"},
        {"sign outside 1..3", 1, false, 4, 1, assocHead + "' whose sign is not alloweded.\n\n"},
        {"main: sign outside 1..3", 1, true, 0, 1, mainHead + "' whose sign is not alloweded.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first argument is the model's DEBUG_LEVEL. The tests that read log() pass true as
        // the second one.
        Problem p(1, true);
        ASSERT_TRUE(p.object.addGroup("g", c.groupType, nullptr, false));
        if (!c.asMain) {
            // The main inequality put in first must itself be acceptable, so it takes '>' (1) in a
            // dominating group and '=' (3) in a saturated one, with type 1 in both.
            ASSERT_TRUE(p.object.addInequality("g", "main", c.groupType == 1 ? 1 : 3, 1, 0.0));
        }
        // The size is 0 when "e" is to be the main inequality and 1 when "main" is already there.
        // A refusal must leave it as it was.
        const std::size_t before = p.object.m_groups["g"].inequalities.size();
        const bool accepted = p.object.addInequality("g", "e", c.sign, c.type, 0.0);
        EXPECT_EQ(accepted, c.message.empty());
        EXPECT_EQ(p.object.m_groups["g"].inequalities.size(), before + (accepted ? 1 : 0));
        const std::string log = p.log();
        if (!accepted) {
            // The message is searched for rather than compared whole, since the log also holds the
            // reports of the earlier declarations.
            EXPECT_NE(log.find(escapedForLog(c.message)), std::string::npos) << log;
        }
    }
}

// Three refusals that depend on names, not on sign or type: the offered sign 2 and type 2 would
// suit an associated inequality of the saturated group "g".
TEST(InequalityDeclarations, NamesAndGroupsThatAreRefused)
{
    struct Case {
        const char* what;
        const char* group;
        const char* name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty name", "g", "", "\nERROR: Inequality has an empty name\n\n\n"},
        {"unknown group", "h", "x", "\nERROR: 'h' is not a group name\n\n\n"},
        {"repeated name", "g", "main", "\nERROR: 'main' already is in the group 'g'\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p(1, true);
        ASSERT_TRUE(p.object.addGroup("g", 2, nullptr, false));
        ASSERT_TRUE(p.object.addInequality("g", "main", 3, 1, 0.0));
        EXPECT_FALSE(p.object.addInequality(c.group, c.name, 2, 2, 0.0));
        // Checked on "g" even for the row that names group "h": a refused call must not put its
        // inequality into another group.
        EXPECT_EQ(p.object.m_groups["g"].inequalities.size(), 1u);
        EXPECT_NE(p.log().find(escapedForLog(c.message)), std::string::npos);
    }
    // Names compare exactly: another letter case is another inequality.
    Problem p;
    ASSERT_TRUE(p.object.addGroup("g", 2, nullptr, false));
    ASSERT_TRUE(p.object.addInequality("g", "main", 3, 1, 0.0));
    EXPECT_TRUE(p.object.addInequality("g", "MAIN", 2, 2, 0.0));
    // A second group of the same name is refused.
    EXPECT_FALSE(p.object.addGroup("g", 1, nullptr, false));
    // The refused call asked for type 1 under the existing name, and it must not add an entry.
    EXPECT_EQ(p.object.getNumberOfGroups(), 1);
}

// Type 1 gives a dominating group; the other values tried (0, 2 and 3) are all stored as 2,
// saturated. The starting method follows from the kind: CHANGE_RESIDUE for dominating,
// DIRECT_CHANGE_RESIDUE for saturated.
TEST(InequalityDeclarations, GroupKindsMethodsAndTheirReports)
{
    struct Case {
        int type;
        int storedType;
        INE_METHOD method;
        const char* console;
    };
    const Case cases[] = {
        {0, 2, DIRECT_CHANGE_RESIDUE, "\nGroup 'g' has been added. (Saturated equations)\n"},
        {1, 1, CHANGE_RESIDUE, "\nGroup 'g' has been added. (Dominating equations)\n"},
        {2, 2, DIRECT_CHANGE_RESIDUE, "\nGroup 'g' has been added. (Saturated equations)\n"},
        {3, 2, DIRECT_CHANGE_RESIDUE, "\nGroup 'g' has been added. (Saturated equations)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Problem p(1);
        // Capturing starts after the Problem is built, so the exact comparison below sees only
        // what addGroup prints.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(p.object.addGroup("g", c.type, nullptr, true));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        const INTEG_inequalities::INE_group& g = p.object.m_groups["g"];
        EXPECT_EQ(g.type, c.storedType);
        EXPECT_EQ(g.method, c.method);
        EXPECT_TRUE(g.keepMain);
        // Current counts from 0, so a new group already points at the place its main inequality
        // will take. The -1 in initIndex means that no inequality has carried the _INIT mark yet.
        EXPECT_EQ(g.current, 0);
        EXPECT_EQ(g.result, INE_UNSET);
        EXPECT_EQ(g.status, -1);
        EXPECT_EQ(g.initIndex, -1);
    }
}

// The report leaves out what carries no information here: type 1 prints no type text, and the two
// inequalities with K = 0 print no K. With 2.5 and -1 the value appears, directly after the type,
// or after the sign when there is no type text.
TEST(InequalityDeclarations, InequalityReportsNameSignTypeAndK)
{
    Problem p(1);
    ASSERT_TRUE(p.object.addGroup("sat", 2, nullptr, false));
    ASSERT_TRUE(p.object.addGroup("dom", 1, nullptr, false));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(p.object.addInequality("sat", "x=10", 3, 1, 0.0));
    ASSERT_TRUE(p.object.addInequality("sat", "x<5", 2, 2, 2.5));
    ASSERT_TRUE(p.object.addInequality("dom", "f1", 1, 1, 0.0));
    ASSERT_TRUE(p.object.addInequality("dom", "f2", 1, 1, -1.0));
    // One exact comparison over four calls also checks their order and that nothing else is
    // printed. The groups were declared before the capture, so their own reports are absent.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Main inequality 'x=10' (S_Equal) has been added to group 'sat'\n"
              "Associated inequality 'x<5' (S_Lower, T_Upper'K' = 2.5) has been added to group 'sat'\n"
              "Main inequality 'f1' (S_Greater) has been added to group 'dom'\n"
              "Associated inequality 'f2' (S_Greater'K' = -1) has been added to group 'dom'\n");
}

// The index counts from 0 and follows the latest marked name: "main_INIT" sets 0, the unmarked
// "upper" leaves it, and "lower_INIT", the third inequality, moves it to 2.
TEST(InequalityDeclarations, InitMarkMovesTheInitIndex)
{
    Problem p;
    ASSERT_TRUE(p.object.addGroup("g", 2, nullptr, false));
    ASSERT_TRUE(p.object.addInequality("g", "main_INIT", 3, 1, 0.0));
    EXPECT_EQ(p.object.m_groups["g"].initIndex, 0);
    ASSERT_TRUE(p.object.addInequality("g", "upper", 2, 2, 0.0));
    EXPECT_EQ(p.object.m_groups["g"].initIndex, 0);
    ASSERT_TRUE(p.object.addInequality("g", "lower_INIT", 1, 3, 0.0));
    EXPECT_EQ(p.object.m_groups["g"].initIndex, 2);
    // The mark must be written in capitals.
    ASSERT_TRUE(p.object.addInequality("g", "x_init", 1, 3, 0.0));
    EXPECT_EQ(p.object.m_groups["g"].initIndex, 2);
}

TEST(InequalityTree, DeclarationsInNameOrderGrowOneLevelPerGroup)
{
    Problem p;
    // With 2, 3 and 2 inequalities the levels must hold 2, then 2*3 = 6, then 6*2 = 12 nodes, so
    // each leaf stands for one combination of a choice in "a", "b" and "c".
    const std::vector<std::pair<std::string, int>> groups = {{"a", 2}, {"b", 3}, {"c", 2}};
    for (const auto& group : groups) {
        ASSERT_TRUE(p.object.addGroup(group.first, 1, nullptr, false));
        for (int i = 0; i < group.second; ++i) {
            ASSERT_TRUE(p.object.addInequality(group.first, "i" + std::to_string(i), 1, 1, 0.0));
        }
    }
    // Nodes per level, counted independently of the tree's own operations.
    std::vector<int> perLevel;
    // The pointers lead into the child vectors of the tree itself. They stay valid because nothing
    // is added to the tree during the walk.
    std::vector<const INTEG_inequalities::INTEG_ineUse*> level = {&p.object.m_used};
    while (true) {
        std::vector<const INTEG_inequalities::INTEG_ineUse*> next;
        for (const auto* node : level)
            for (const auto& child : node->children) next.push_back(&child);
        // Leaving before the count is stored keeps a closing 0 out of perLevel.
        if (next.empty()) break;
        perLevel.push_back(static_cast<int>(next.size()));
        level = next;
    }
    EXPECT_EQ(perLevel, (std::vector<int>{2, 6, 12}));

    // A combination marked used is found again by the same path, and only by it.
    p.object.m_groups["a"].current = 1;
    // The three current values together form the path 1, 2, 0 from the root, one step per group in
    // the order a, b, c.
    p.object.m_groups["b"].current = 2;
    p.object.m_groups["c"].current = 0;
    // Asked before marking, so that the true answer after it can only come from the mark.
    EXPECT_FALSE(p.object.isCurrentSecuenceUsed());
    p.object.setCurrentSecuenceAsUsed(true);
    EXPECT_TRUE(p.object.isCurrentSecuenceUsed());
    // Moves to the neighbouring leaf under the same parent. It must still be unused, which shows
    // that the mark sits on the leaf and not on the nodes leading to it.
    p.object.m_groups["c"].current = 1;
    EXPECT_FALSE(p.object.isCurrentSecuenceUsed());
    std::vector<int> path = {1, 2, 0};
    // The walk writes its answer into this variable. Starting from false makes sure that the true
    // below was set by the call. The last argument, 0, is the depth at which the walk begins.
    bool used = false;
    p.object.m_used.getUsedSecuence(path, used, 0);
    EXPECT_TRUE(used);
    // A node marked as used has status 30, and clearValues puts it back to 10. The same child path
    // is read again after clearing, so the shape of the tree has to survive.
    EXPECT_EQ(p.object.m_used.children[1].children[2].children[0].status, 30);
    p.object.m_used.clearValues();
    EXPECT_EQ(p.object.m_used.children[1].children[2].children[0].status, 10);

    // Clearing the groups clears the tree; the counters stay.
    p.object.m_countViolated = 7;
    p.object.clearAllGroups();
    EXPECT_EQ(p.object.getNumberOfGroups(), 0);
    EXPECT_TRUE(p.object.m_used.children.empty());
    EXPECT_FALSE(p.object.m_used.expanded);
    EXPECT_EQ(p.object.m_countViolated, 7);
}

// Builds a small tree by hand, without groups, to follow paths that do not fit it. Status is 10 on
// a fresh node, 20 after being set with false and 30 after being set with true.
TEST(InequalityTree, WalksStopWhereThePathLeavesTheTree)
{
    INTEG_inequalities::INTEG_ineUse root;
    // The result is the depth that received the branch: 0 for the two children of the root, then 1
    // once addNewLevel has opened the next level. That third call gives each of the two children
    // one child.
    EXPECT_EQ(root.addBranchGroup(), 0);
    EXPECT_EQ(root.addBranchGroup(), 0);
    root.addNewLevel();
    EXPECT_EQ(root.addBranchGroup(), 1);
    // ASSERT rather than EXPECT, because the lines below index into these vectors.
    ASSERT_EQ(root.children.size(), 2u);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    // An index past the children (or negative) leaves the walk at the node reached so far.
    std::vector<int> beyond = {1, 5};
    bool used = true;
    root.setUsedSecuence(beyond, used, 0);
    EXPECT_EQ(root.children[1].status, 30);
    EXPECT_EQ(root.children[1].children[0].status, 10);
    // The first step already fails, so the walk stays at the root, and it is the root that ends up
    // with 20.
    std::vector<int> negative = {-1};
    EXPECT_FALSE(root.isSecuenceUsed(negative, 0));
    used = false;
    root.setUsedSecuence(negative, used, 0);
    EXPECT_EQ(root.status, 20);
}

// The index given to setActiveIneGroup counts from 1, unlike the positions in the vector. With
// three inequalities the valid range is 1 to 3, so 0 and 4 are refused, and 1 is refused for
// deactivation because it is the main one.
TEST(InequalityGroups, ActivationByIndexAndName)
{
    struct Case {
        const char* what;
        bool byName;
        int index;
        const char* name;
        bool activate;
        bool result;
        std::string console;  // level-1 texts; level-0 ones reach only the log
    };
    const std::vector<Case> cases = {
        {"main refused", false, 1, "", false, false,
         "\nERROR: Trying to deactivate main equation in group 'g'.\n\n"},
        {"second deactivated", false, 2, "", false, true,
         "\nInequality 'up' (#2) has been 'deactivated' in group 'g'.\n\n"},
        {"one above the count", false, 4, "", true, false,
         "\nERROR: Trying to activate an inequality in group 'g' with the wrong index '4' .\n\n"},
        {"zero", false, 0, "", false, false,
         "\nERROR: Trying to deactivate an inequality in group 'g' with the wrong index '0' .\n\n"},
        {"by name", true, 0, "low", false, true,
         "\nInequality 'low' (#3) has been 'deactivated' in group 'g'.\n\n"},
        {"unknown name (log only)", true, 0, "none", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p(1);
        declareMainUpperLower(p.object);
        testing::internal::CaptureStdout();
        // The explicit std::string chooses the overload that takes a name; the other one takes the
        // index.
        const bool result = c.byName ? p.object.setActiveIneGroup("g", c.activate, std::string(c.name))
                                     : p.object.setActiveIneGroup("g", c.activate, c.index);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(result, c.result);
        const auto& inequalities = p.object.m_groups["g"].inequalities;
        // The main inequality must still be active after every row, whether the call was accepted
        // or refused.
        EXPECT_TRUE(inequalities[0].active);
        if (c.result) {
            // Index 2 becomes position 1. The row by name carries index 0, so its position is
            // written out: "low" was declared third and sits at 2.
            EXPECT_EQ(inequalities[static_cast<std::size_t>(c.byName ? 2 : c.index - 1)].active,
                      c.activate);
        }
    }
    Problem p(1, true);
    EXPECT_FALSE(p.object.setActiveIneGroup("nowhere", true, 2));
    EXPECT_FALSE(p.object.setActiveIneGroup("nowhere", true, std::string("x")));
    const std::string log = p.log();
    EXPECT_NE(log.find(escapedForLog("\nERROR: 'nowhere' is not a group name.\n\n")), std::string::npos);
}

TEST(InequalityGroups, FreezingKeepsOrChoosesTheEnforcedInequality)
{
    // Index counts from 1 while current counts from 0, so freezing on 3 leaves current at 2. An
    // index of -1 keeps the present inequality. The value -2 belongs to this table alone and
    // selects the call by name.
    struct Case {
        const char* what;
        bool freeze;
        int index;
        const char* name;  // used when index is -2
        bool result;
        int current;  // after, from 0 (before: 1)
        bool frozen;
        std::string console;
    };
    // A wrong index and an unknown name fail differently. Index 0 returns false but still freezes
    // the group on its present inequality, while an unknown name changes nothing. An empty name
    // acts like -1 and is accepted.
    const std::vector<Case> cases = {
        {"freeze on the third", true, 3, "", true, 2, true,
         "\nInequality group 'g' has been frozen with the current equation #3 .\n\n"},
        {"freeze keeping", true, -1, "", true, 1, true,
         "\nInequality group 'g' has been frozen with the current equation #2 .\n\n"},
        {"wrong index still freezes", true, 0, "", false, 1, true,
         "\nERROR: Trying to frozen group 'g' with the wrong index '0' .\n\n"
         "\nInequality group 'g' has been frozen with the current equation #2 .\n\n"},
        {"unfreeze by empty name", false, -2, "", true, 1, false,
         "\nInequality group 'g' has been defrozen.\n\n"},
        {"freeze by name", true, -2, "main", true, 0, true,
         "\nInequality group 'g' has been frozen with the current equation #1 .\n\n"},
        {"unknown name", true, -2, "none", false, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p(1);
        declareMainUpperLower(p.object);
        // Set to 1 instead of the starting 0, so that keeping the present inequality can be told
        // apart from falling back to the main one.
        p.object.m_groups["g"].current = 1;
        testing::internal::CaptureStdout();
        const bool result = c.index == -2 ? p.object.setGroupFrozen("g", c.freeze, std::string(c.name))
                                          : p.object.setGroupFrozen("g", c.freeze, c.index);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p.object.m_groups["g"].current, c.current);
        EXPECT_EQ(p.object.m_groups["g"].frozen, c.frozen);
    }
}

// Numbers 1 to 6 choose a method; 0 and 7, outside that range, are stored as
// IMPROVED_CHANGE_RESIDUE. Methods reported as not available are stored all the same, and
// setMethod returns true for them.
TEST(InequalityGroups, MethodsStoredAndTheirTexts)
{
    struct Case {
        int given;
        INE_METHOD stored;
        std::string console;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, DIRECT_CHANGE_RESIDUE, "", "Direct change residues"},
        {2, IMPROVED_CHANGE_RESIDUE, "'IMPROVED_CHANGE_RESIDUE' is not available", "Improved change residues"},
        {3, CHANGE_RESIDUE, "", "Change residues"},
        {4, CHECK_ALL_LIMIT, "'CHECK_ALL_LIMIT' is not available", "Check all limits"},
        {5, IMPROVED_CHECK_ALL_LIMIT, "'IMPROVED_CHECK_ALL_LIMIT' is not available", "Improved check limits"},
        {6, NCP_RESIDUE, "", "NCP residue"},
        {7, IMPROVED_CHANGE_RESIDUE, "'IMPROVED_CHANGE_RESIDUE' is not available", "Improved change residues"},
        {0, IMPROVED_CHANGE_RESIDUE, "'IMPROVED_CHANGE_RESIDUE' is not available", "Improved change residues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Problem p(2, true);
        // Level-2 texts need the object's own level: its base level is 1.
        p.object.setDebugLevel(2);
        // Declared before the capture, because addGroup prints at level 1 and would spoil the
        // exact comparison.
        ASSERT_TRUE(p.object.addGroup("g", 1, nullptr, false));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(p.object.setMethod("g", c.given));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(p.object.m_groups["g"].method, c.stored);
        EXPECT_EQ(INTEG_inequalities::getMethodString(c.stored), c.text);
        // The change is reported at level 2, in the log only.
        EXPECT_NE(p.log().find(escapedForLog("Inequalities method changed to: '" + std::string(c.text) + "'\n\n")),
                  std::string::npos);
    }
    // No method has the value 0, so this reaches the fallback text.
    EXPECT_EQ(INTEG_inequalities::getMethodString(static_cast<INE_METHOD>(0)), "Invalid method");
    Problem p;
    EXPECT_FALSE(p.object.setMethod("none", 1));
}

TEST(InequalitySettings, StoredValuesAndTheOwnDebugLevel)
{
    Problem p(3);
    Exposed& o = p.object;
    // A negative error is replaced by DBL_MAX, the largest double, while 0.25 is stored as given.
    o.setInitialConvergentError(-1.0);
    EXPECT_EQ(o.m_initialConvergentError, DBL_MAX);
    o.setInitialConvergentError(0.25);
    EXPECT_EQ(o.m_initialConvergentError, 0.25);
    o.setNCPparams(1e-8, 0.5, 3.0);
    EXPECT_EQ(o.m_ncpParams[0], 1e-8);
    EXPECT_EQ(o.m_ncpParams[1], 0.5);
    EXPECT_EQ(o.m_ncpParams[2], 3.0);
    o.setNCPfunction(2);
    EXPECT_EQ(o.m_ncpFunction, 2);

    // Without an own level the base's applies (1 after construction).
    EXPECT_EQ(o.debugLevel(), 1);
    // The stored level (-1) given again leaves the object without an own level.
    Problem q(3);
    q.object.setDebugLevel(-1);
    EXPECT_FALSE(q.object.m_hasOwnDebugLevel);
    q.object.setDebugLevel(2);
    EXPECT_TRUE(q.object.m_hasOwnDebugLevel);
    EXPECT_EQ(q.object.debugLevel(), 2);
    // Below 0: the model's DEBUG_LEVEL.
    q.object.setDebugLevel(-5);
    EXPECT_EQ(q.object.debugLevel(), 3);
    // Unbound, a negative level keeps the stored one.
    INTEG_inequalities unbound;
    // This object was made without a model, so there is no DEBUG_LEVEL to take. The call still
    // counts as setting an own level, although the stored number remains -1.
    unbound.setDebugLevel(-4);
    EXPECT_TRUE(unbound.m_hasOwnDebugLevel);
    EXPECT_EQ(unbound.m_debugLevel, -1);
}

// msg is checked on the console and html in the log. The last argument of html decides whether the
// text is escaped, in the same way as escapedForLog does it.
TEST(InequalityChannels, ConsoleOnlyAtLevelOneLogByTheFilter)
{
    Problem p(2, true);
    Exposed& o = p.object;
    // Without this the base level 1 would apply and the level-2 text below would not reach the
    // log.
    o.setDebugLevel(2);
    testing::internal::CaptureStdout();
    o.msg("one\n", 1);
    o.msg("zero\n", 0);
    o.msg("two\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\n");
    o.html("raw <b>x</b>\n", 2, false);
    o.html("escaped <b>y</b>\nline", 1, true);
    // Level 3 lies above the object's level 2, so the text must be dropped.
    o.html("too deep", 3, true);
    const std::string log = p.log();
    EXPECT_NE(log.find("raw <b>x</b>\n"), std::string::npos);
    EXPECT_NE(log.find("escaped &lt;b>y&lt;/b><br>line"), std::string::npos);
    EXPECT_EQ(log.find("too deep"), std::string::npos);

    // Silent, or without the trace switch, the console stays quiet.
    p.model.setSilentMode(true);
    // One capture covers both switches, each tried alone: silent mode is turned off again before
    // tracing is, so the second message can be held back only by the missing trace.
    testing::internal::CaptureStdout();
    o.msg("silent\n", 1);
    p.model.setSilentMode(false);
    p.model.setTraceProgramme(false);
    o.msg("untraced\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The warning of an obsolete call reaches only the log.
    p.model.setTraceProgramme(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(o.startResiduesFunction());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(p.log().find("WARNING: 'startResiduesFunction' is not necessary any more. Please, remove it "
                           "from your source statusCode."),
              std::string::npos);
}

// Padding adds blanks at the end up to the given width: "#1" gets three to reach 5. A text of
// eight characters is already wider and is not cut.
TEST(InequalityChannels, TabStringPadsOnly)
{
    std::string s = "#1";
    Exposed::tabString(s, 5);
    EXPECT_EQ(s, "#1   ");
    std::string longer = "abcdefgh";
    Exposed::tabString(longer, 5);
    EXPECT_EQ(longer, "abcdefgh");
}

TEST(InequalityCopies, EachCopyReleasesItsOwnEvaluatorOnce)
{
    Point point;
    // Declared outside the block below, since the destructors at its end still add to these counts
    // and the totals are read afterwards.
    Evaluator::Counts counts;
    Evaluator declared(point, fill, &counts);
    {
        INTEG_inequalities source;
        // The group keeps a clone, not the caller's evaluator, so two declarations make two clones
        // of the same object.
        ASSERT_TRUE(source.addGroup("g", 2, &declared, false));
        ASSERT_TRUE(source.addGroup("h", 1, &declared, false));
        EXPECT_EQ(counts.clones, 2);
        INTEG_inequalities copy(source);
        EXPECT_EQ(counts.clones, 4);
        EXPECT_NE(copy.m_groups["g"].evaluator.get(), source.m_groups["g"].evaluator.get());
        INTEG_inequalities assigned;
        // Makes the fifth clone. It gives the assignment something to release, which an empty
        // target would not.
        ASSERT_TRUE(assigned.addGroup("old", 1, &declared, false));
        assigned = source;
        // The assigned object gave up its own evaluator and holds clones of the source's.
        EXPECT_EQ(counts.releases, 1);
        // Five clones existed before the assignment, and copying the source's two groups adds two
        // more.
        EXPECT_EQ(counts.clones, 7);
        EXPECT_EQ(assigned.getNumberOfGroups(), 2);
        // Source and copy hold two clones each, so clearing both raises the releases from 1 to 5.
        // The clones held by the assigned object must not be touched.
        source.clearAllGroups();
        copy.clearAllGroups();
        EXPECT_EQ(counts.releases, 5);
        // Clearing again releases nothing more.
        copy.clearAllGroups();
        EXPECT_EQ(counts.releases, 5);
    }
    // The destructor of the assigned object released the last two.
    EXPECT_EQ(counts.releases, 7);
    // Each clone was released exactly once. The evaluator declared by the test is not a clone and
    // does not enter either count.
    EXPECT_EQ(counts.clones, counts.releases);
}

TEST(InequalityCopies, ReleaseThatThrowsIsIgnored)
{
    class Throwing : public INTEG_interfaceEvalIneqGroup {
    public:
        void evalGroup(double*, double*, double) override {}
        // Returning itself instead of a new object lets the test read the counter on the very
        // evaluator the group holds. It is a local declared before the inequality object, so it
        // outlives it and must not be deleted.
        INTEG_interfaceEvalIneqGroup* clone() override { return this; }
        void release() override
        {
            // Counted before the throw, so the call is recorded even though it fails.
            ++released;
            throw std::runtime_error("release failed");
        }
        int released = 0;
    } evaluator;
    INTEG_inequalities object;
    ASSERT_TRUE(object.addGroup("g", 1, &evaluator, false));
    EXPECT_NO_THROW(object.clearAllGroups());
    EXPECT_EQ(evaluator.released, 1);
    // The group must be gone in spite of the failed release, so that the destructor does not
    // release the same evaluator again.
    EXPECT_EQ(object.getNumberOfGroups(), 0);
}
