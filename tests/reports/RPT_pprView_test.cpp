// The value-history view on a running model: one value per entry and update, the entries it
// always holds, names taken from the model on demand, point indices outside the history, the
// numeric reader's types, and the entries that can and cannot be removed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/INTEG_calculation_stamp.h"
#include "report_model.h"
#include "reports/RPT_pprView.h"

using reporttest::ReportModel;

namespace {

std::string texts(const RPT_pprView::t_history& history)
{
    std::string joined;
    for (const TKI_value& value : history) joined += (joined.empty() ? "" : ",") + value.inStringFormat(17, true, false);
    return joined;
}

}  // namespace

TEST(ValueHistoryView, KeepsEveryValueOfEveryPoint)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    model.setValues();
    auto* view = new RPT_pprView(&solver, "x s");
    EXPECT_EQ(view->name(), "ppr");
    EXPECT_EQ(solver.findView("ppr"), view);
    // The list is replaced by the entries.
    EXPECT_EQ(view->variables(), nullptr);
    EXPECT_EQ(view->numberPoints(), 0);

    INTEG_calculation_stamp stamp = reporttest::steadyStamp();
    view->update(1.0, &stamp);
    solver.setValueAsString("x", "2.5", false, true);
    solver.setValueAsString("s", "later", false, true);
    view->update(2.0, &stamp);
    EXPECT_EQ(view->numberPoints(), 2);
    RPT_pprView::t_history* history = nullptr;
    ASSERT_TRUE(view->getValueHistory("x", history));
    EXPECT_EQ(texts(*history), "1.5,2.5");
    ASSERT_TRUE(view->getValueHistory("s", history));
    EXPECT_EQ(texts(*history), "a<b & \"c\",later");

    struct Point {
        int index;
        const char* x;
    };
    for (const Point& p : {Point{0, "1.5"}, Point{1, "2.5"}, Point{-1, "2.5"}, Point{2, "2.5"}, Point{99, "2.5"}}) {
        SCOPED_TRACE(p.index);
        TKI_value value;
        ASSERT_TRUE(view->getValue("x", value, p.index));
        EXPECT_EQ(value.inStringFormat(17, true, false), p.x);
    }

    // A name outside the list: its history starts with the current value.
    solver.setValueAsString("n", "7", false, true);
    double number = 0.0;
    ASSERT_TRUE(view->getValueInDoubleFormat("n", number, 0));
    EXPECT_EQ(number, 7.0);
    ASSERT_TRUE(view->getValueHistory("n", history));
    EXPECT_EQ(texts(*history), "7");
    ASSERT_TRUE(view->getValueInDoubleFormat("flag", number, -1));
    EXPECT_EQ(number, 1.0);
    // Texts and enumeration labels are no numbers; unknown names are not found.
    EXPECT_FALSE(view->getValueInDoubleFormat("s", number, 0));
    EXPECT_FALSE(view->getValueInDoubleFormat("mode", number, 0));
    TKI_value value;
    EXPECT_FALSE(view->getValue("unknown", value, 0));
    EXPECT_EQ(view->findVariable("unknown"), nullptr);
    EXPECT_FALSE(view->getValueHistory("unknown", history));

    std::map<std::string, std::string> current;
    ASSERT_TRUE(view->getAllVarsCurrentValues(current));
    EXPECT_EQ(current.at("x"), "2.5");
    EXPECT_EQ(current.at("mode"), "ON");
    EXPECT_EQ(current.at("flag"), "TRUE");
}

TEST(ValueHistoryView, TimeStaysAndOtherEntriesGo)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    auto* view = new RPT_pprView(&solver, "x");
    INTEG_calculation_stamp stamp = reporttest::steadyStamp();
    view->reserveHistory(8);
    view->update(0.0, &stamp);
    EXPECT_TRUE(view->addVariable("TIME"));
    EXPECT_TRUE(view->addVariable("w"));
    EXPECT_FALSE(view->addVariable("unknown"));
    EXPECT_FALSE(view->removeVariable("TIME"));
    EXPECT_TRUE(view->removeVariable("x"));
    EXPECT_FALSE(view->removeVariable("x"));
    EXPECT_EQ(view->numberPoints(), 1);
    view->update(1.0, &stamp);
    EXPECT_EQ(view->numberPoints(), 2);
    // w joined after the first point: it holds the points from then on.
    RPT_pprView::t_history* history = nullptr;
    ASSERT_TRUE(view->getValueHistory("w", history));
    EXPECT_EQ(history->size(), 1u);
    // A removed name the model knows comes back with its current value alone.
    ASSERT_TRUE(view->getValueHistory("x", history));
    EXPECT_EQ(history->size(), 1u);
    EXPECT_EQ(view->numberPoints(), 2);
}
