/*
 * Checks how a view turns a variable list into selected model variables, using a small model built
 * afresh for each test. A list passes through file expansion, then pattern matching against
 * candidate names, then symbol lookup, and failures show up as numbered reports on the model's
 * owner. Those reports accumulate within a test, so a test clears them before checking a second
 * batch of codes. Selection tests use a short-lived view that is detached at once, while the
 * others work on views left with the model.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVC_testModel.h"
#include "test_support.h"

using ::testing::HasSubstr;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Ordinary variables in candidate (name) order: A1, A2, B1, BA, C1; plus an internal one.
class ViewFixture : public ::testing::Test {
protected:
    ViewFixture()
    {
        // Added out of name order, so a sorted result can't come from insertion order.
        for (const char* name : {"C1", "BA", "A2", "B1", "A1"}) model.add(name);
        model.add("INTERNAL", REAL, INTERNAL_VAR);
        // The alias needs A1 to exist already, and it gives that symbol a second candidate name,
        // A1_again.
        model.alias("A1_again", model.findSymbol("A1"));
        model.buildSymbols();
    }
    std::vector<std::string> select(const std::string& list, bool candidateOrder,
                                    bool useModelList = false, bool ownNamesOnly = false)
    {
        TestView view(&model, "probe", list.c_str(), candidateOrder, useModelList, ownNamesOnly);
        // The view is a local, so it is detached before it goes out of scope; this also frees the
        // name "probe" for the next call in the same test. Its selection stays readable
        // afterwards.
        model.detachView("probe");
        return view.names();
    }
    // A view the model owns.
    TestView* makeView(MVC_model& owner, const char* name, const char* list)
    {
        return new TestView(&owner, name, list, false, false, false);
    }
    TestModel model;
    TempDir dir;
};

}  // namespace

TEST_F(ViewFixture, PatternsSelectInCandidateOrderOrPatternByPattern)
{
    struct Case {
        const char* list;
        bool candidateOrder;
        std::vector<std::string> names;
    };
    // Without candidate order, each pattern adds its matches in turn, so "*1 A*" yields A1, B1, C1
    // and then A1 again. With candidate order, a name matching several patterns appears once.
    // Ampersands, blanks and tabs all separate patterns.
    const Case cases[] = {
        {"A* B*", false, {"A1", "A1_again", "A2", "B1", "BA"}},
        {"B* A*", false, {"B1", "BA", "A1", "A1_again", "A2"}},
        {"B* A*", true, {"A1", "A1_again", "A2", "B1", "BA"}},
        {"*1 A*", false, {"A1", "B1", "C1", "A1", "A1_again", "A2"}},
        {"*1 A*", true, {"A1", "A1_again", "A2", "B1", "C1"}},
        {"C1&BA", false, {"C1", "BA"}},
        {" C1 \t BA ", false, {"C1", "BA"}},
        {"*", true, {"A1", "A1_again", "A2", "B1", "BA", "C1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(select(c.list, c.candidateOrder), c.names);
    }
    EXPECT_TRUE(model.owner.reports.empty());
    // Candidates from the model's own listings.
    EXPECT_EQ(select("A*", true, true, true), (std::vector<std::string>{"A1", "A2"}));
    // Restricting to own names drops the alias A1_again, whichever candidate source is used.
    EXPECT_EQ(select("A*", true, false, true), (std::vector<std::string>{"A1", "A2"}));
}

TEST_F(ViewFixture, UnknownNamesAndEmptySelectionsAreReported)
{
    // The internal variable is not a candidate: nothing is selected, the whole text reported.
    EXPECT_TRUE(select("INTERNAL", false).empty());
    // Asserted rather than expected, because the next line indexes the first report.
    ASSERT_EQ(model.owner.codes(), std::vector<int>{202});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr("Cannot find variable INTERNAL in current model"));
    model.owner.reports.clear();

    // "*" over no candidates says nothing.
    TestModel empty;
    TestView* all = makeView(empty, "all", "*");
    ASSERT_NE(all->variables(), nullptr);
    EXPECT_TRUE(all->variables()->empty());
    EXPECT_TRUE(empty.owner.reports.empty());

    // A candidate the model cannot find is reported and skipped.
    model.varNames.push_back("GHOST");
    EXPECT_EQ(select("GHOST A2", false), std::vector<std::string>{"A2"});
    ASSERT_EQ(model.owner.codes(), std::vector<int>{202});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr("Cannot find variable GHOST"));
}

TEST_F(ViewFixture, FileReferencesExpandWithTheirLineBreaksAsBlanks)
{
    writeFile(dir.file("list.txt"), "P\r\nQ");
    // The leading blanks and final newline vanish on expansion, while the inner newline becomes
    // one blank. The CR LF pair in list.txt becomes two, hence "P  Q".
    writeFile(dir.file("nested.txt"), "  A1\n$file:" + dir.file("list.txt") + "\n");
    TestView& view = *makeView(model, "files", nullptr);
    EXPECT_EQ(view.expandFileReferences("$file:" + dir.file("list.txt") + " X"), "P  Q X");
    EXPECT_EQ(view.expandFileReferences("B1 $file:" + dir.file("nested.txt") + " C1"), "B1 A1 P  Q C1");
    // The name ends at the first blank; without one in the rest of the text, at the first tab.
    EXPECT_EQ(view.expandFileReferences("$file:" + dir.file("list.txt") + "\tX"), "P  Q\tX");
    // The first blank comes after X, so the tab and X become part of the file name. No such file
    // exists, which leaves just " Y".
    EXPECT_EQ(view.expandFileReferences("$file:" + dir.file("list.txt") + "\tX Y"), " Y");
    // A missing file, and "$file:" at the very end (an empty name), contribute nothing.
    EXPECT_EQ(view.expandFileReferences("A1 $file:" + dir.file("missing.txt") + " B1"), "A1  B1");
    EXPECT_EQ(view.expandFileReferences("A1 $file:"), "A1 ");
    EXPECT_TRUE(model.owner.reports.empty());

    writeFile(dir.file("vars.txt"), "A2\r\nC1\r\n");
    EXPECT_EQ(select("$file:" + dir.file("vars.txt") + " B1", false),
              (std::vector<std::string>{"A2", "C1", "B1"}));
}

TEST_F(ViewFixture, ASelfReferringListStopsWithAWarning)
{
    const std::string self = dir.file("self.txt");
    writeFile(self, "A1 $file:" + self);
    // Each pass through the file contributes another A1; candidate order folds the repeats into
    // one.
    EXPECT_EQ(select("$file:" + self, true), std::vector<std::string>{"A1"});
    ASSERT_EQ(model.owner.codes(), std::vector<int>{241});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr(self));

    // Sixteen levels are read; the seventeenth is not.
    for (int level = 1; level <= 17; ++level) {
        const std::string next = level < 17 ? " $file:" + dir.file("l" + std::to_string(level + 1)) : "";
        writeFile(dir.file("l" + std::to_string(level)), "N" + std::to_string(level) + next);
    }
    model.owner.reports.clear();
    const std::string expanded = makeView(model, "levels", nullptr)->expandFileReferences("$file:" + dir.file("l1"));
    EXPECT_THAT(expanded, HasSubstr("N16"));
    EXPECT_THAT(expanded, ::testing::Not(HasSubstr("N17")));
    ASSERT_EQ(model.owner.codes(), std::vector<int>{241});
    EXPECT_THAT(model.owner.reports[0].message, HasSubstr(dir.file("l17")));
}

TEST_F(ViewFixture, VariablesAddedAndRemoved)
{
    TestView& bare = *makeView(model, "bare", nullptr);
    // A null list leaves no variable list at all, unlike "*" over an empty model, which gives an
    // empty one. Removal then returns false.
    EXPECT_EQ(bare.variables(), nullptr);
    EXPECT_FALSE(bare.removeVariable("A1"));
    EXPECT_TRUE(bare.active());
    EXPECT_EQ(bare.reportClass(), 9);
    EXPECT_FALSE(bare.alwaysUpdate());
    EXPECT_TRUE(bare.outputOk());
    EXPECT_EQ(bare.topClass(), &model.owner);
    EXPECT_EQ(bare.manager(), model.owner.manager());

    TestView& view = *makeView(model, "list", "B1");
    EXPECT_TRUE(view.addVariable("A1"));
    // Duplicates are accepted, and the removal below takes out a single A1, leaving the other.
    EXPECT_TRUE(view.addVariable("A1"));
    EXPECT_TRUE(view.addVariable("C1"));
    EXPECT_FALSE(view.addVariable("nope"));
    EXPECT_EQ(model.owner.codes(), std::vector<int>{202});
    EXPECT_EQ(view.names(), (std::vector<std::string>{"B1", "A1", "A1", "C1"}));
    EXPECT_TRUE(view.removeVariable("A1"));
    EXPECT_EQ(view.names(), (std::vector<std::string>{"B1", "A1", "C1"}));
    // Once a list exists, removing a name that isn't in it still returns true and changes nothing.
    EXPECT_TRUE(view.removeVariable("absent"));
    EXPECT_EQ(view.names(), (std::vector<std::string>{"B1", "A1", "C1"}));
    EXPECT_EQ((*view.variables())[1].second, model.findSymbol("A1"));
}
