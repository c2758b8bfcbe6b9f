/*
 * Checks how errors from Eigen operations travel from a handler object to a report or an
 * exception. A functor binds a member function to an object and is called through the handler
 * interface. INTEG_functions turns a code and a message into an ERROR_INFO, which is printed and
 * thrown without a model and filed with the model otherwise. The last test follows the handler
 * pointer, which is held by the manager of the root model, so that library objects of one tree
 * share it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/INTEG_testModel.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_interfaceErrorEigen.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_functions.h"

namespace {

class ErrorSink {
public:
    void receive(int code, const char* text) { received.push_back(std::to_string(code) + text); }
    std::vector<std::string> received;
};

}  // namespace

TEST(IntegFunctionsEigen, FunctorCallsItsMemberOnItsObjectOnly)
{
    ErrorSink sink;
    INTEG_functorErrorEigen<ErrorSink> functor(&sink, &ErrorSink::receive);
    INTEG_interfaceErrorEigen& handler = functor;
    handler.error(7, ":first");

    // The copy is bound to the same object, so its text lands in the same sink, after the first
    // one.
    INTEG_functorErrorEigen<ErrorSink> copy(functor);
    copy.error(8, ":second");
    EXPECT_EQ(sink.received, (std::vector<std::string>{"7:first", "8:second"}));

    INTEG_functorErrorEigen<ErrorSink> unbound(nullptr, &ErrorSink::receive);
    unbound.error(9, ":lost");
    // Assignment replaces the binding as well. Had copy kept its old object, the sink would now
    // hold a third entry, "9:lost".
    copy = unbound;
    copy.error(9, ":lost");
    EXPECT_EQ(sink.received.size(), 2u);
}

TEST(IntegFunctionsEigen, WithoutModelTheErrorIsPrintedAndThrown)
{
    // The first two fields go in, the last two are what the exception must carry. Code 99 becomes
    // error 278 with severity 99, while 277 and 5 keep their number and get severity 7.
    struct Case {
        int code;
        const char* message;
        int severity;
        int errorCode;
    };
    const Case cases[] = {
        {99, "singular matrix", 99, 278},
        {277, "ill conditioned", 7, 277},
        {5, nullptr, 7, 5},
    };
    INTEG_functions library(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Building a std::string from a null pointer is undefined, and a null message is expected
        // to come out as empty text.
        const std::string text = c.message != nullptr ? c.message : "";
        testing::internal::CaptureStdout();
        try {
            library.globalEigenErrorsHandling(c.code, c.message);
            ADD_FAILURE() << "no ERROR_INFO thrown";
        } catch (const ERROR_INFO& error) {
            EXPECT_EQ(error.severity(), c.severity);
            EXPECT_EQ(error.errorCode(), c.errorCode);
            EXPECT_EQ(error.category(), 1);
            EXPECT_EQ(error.source(), 98);
            EXPECT_EQ(error.secondaryId(), "");
            EXPECT_EQ(error.msg(), text);
            EXPECT_EQ(error.eKillpointId(), 0.0);
        }
        // Fetching the text also ends the capture, which must happen before the next round starts
        // another one.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR when running Eigen library. Error message:\n" + text + "\n");
    }
}

TEST(IntegFunctionsEigen, WithModelTheErrorIsReportedFromTheCatalogue)
{
    TestMathModel model;
    INTEG_functions library(&model);
    // With a model a warning is filed and the call returns; without one the same code throws.
    library.globalEigenErrorsHandling(277, "ill conditioned");
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 277);
    EXPECT_EQ(model.results[0].message,
              "Warning in a matrix/vector operation (Eigen library):\nill conditioned\n");

    try {
        library.globalEigenErrorsHandling(99, "singular matrix");
        ADD_FAILURE() << "no ERROR_INFO thrown";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.severity(), 99);
        EXPECT_EQ(error.errorCode(), 278);
        EXPECT_EQ(error.msg(),
                  "Error in a matrix/vector operation (Eigen library):\nsingular matrix\n");
    }
    // The fatal report is filed as well as thrown, so the list grows from one entry to two.
    EXPECT_EQ(model.results.size(), 2u);
}

TEST(IntegFunctionsEigen, HandlerIsKeptByTheManagerOfTheTree)
{
    ErrorSink sink;
    INTEG_functorErrorEigen<ErrorSink> handler(&sink, &ErrorSink::receive);

    INTEG_functions alone(nullptr);
    // Without a model there is no manager to hold the pointer, so the setter has no effect and
    // both getters give null.
    alone.setEigenErrorHandler(&handler);
    EXPECT_EQ(alone.getEigenErrorHandler(), nullptr);
    EXPECT_EQ(INTEG_functions::getEigenErrorHandler(nullptr), nullptr);

    TestMathModel model;
    INTEG_functions library(&model);
    library.setEigenErrorHandler(&handler);
    EXPECT_EQ(model.manager()->eigenErrorPtr(), &handler);
    EXPECT_EQ(library.getEigenErrorHandler(), &handler);
    EXPECT_EQ(INTEG_functions::getEigenErrorHandler(&model), &handler);

    // A library object serving a sub-model reaches the handler of the tree's root, even when the
    // sub-model holds a manager of its own.
    TKI_manager subManager(false, "sub", nullptr, nullptr);
    INTEG_topClass subModel;
    subModel.setManager(&subManager);
    subModel.setMainModel(&model);
    INTEG_functions subLibrary(&subModel);
    EXPECT_EQ(subLibrary.getEigenErrorHandler(), &handler);
    // Clearing through the sub-model's library empties the root manager's pointer, since that is
    // the one slot the tree uses.
    subLibrary.setEigenErrorHandler(nullptr);
    EXPECT_EQ(model.manager()->eigenErrorPtr(), nullptr);
    EXPECT_EQ(subManager.eigenErrorPtr(), nullptr);

    // An object without manager keeps nothing.
    INTEG_topClass bare;
    INTEG_functions bareLibrary(&bare);
    bareLibrary.setEigenErrorHandler(&handler);
    EXPECT_EQ(bareLibrary.getEigenErrorHandler(), nullptr);
}
