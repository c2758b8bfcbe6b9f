// The hook through which matrix and vector operations in model code report their errors: the
// standard handler and where the handler of a model tree is kept (its manager).
#include <iostream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/INTEG_interfaceErrorEigen.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_functions.h"

namespace {

const char* const kNoModelMessage = "ERROR when running Eigen library. Error message:\n";
// The code by which matrix code marks a fatal error, and the catalogue entries it maps to:
// 278 "Error in a matrix/vector operation", 277 the warning.
const int kFatalMatrixCode = 99;
const int kMatrixErrorCode = 278;
const int kFatalSeverity = 99;
const int kWarningSeverity = 7;
const int kCategory = 1;
const int kSource = 98;

// The manager that keeps the handler of `owner`'s tree: manager() follows the main-model links
// to the root of the tree, whose manager it is.
TKI_manager* handlerManager(INTEG_topClass* owner)
{
    return owner != nullptr ? owner->manager() : nullptr;
}

}  // namespace

void INTEG_functions::globalEigenErrorsHandling(int code, const char* message)
{
    const std::string text = message != nullptr ? message : "";
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) {
        std::cout << kNoModelMessage << text << "\n";
        std::cout.flush();
        if (code == kFatalMatrixCode)
            throw ERROR_INFO(kFatalSeverity, kMatrixErrorCode, kCategory, kSource, "", text, 0.0);
        throw ERROR_INFO(kWarningSeverity, code, kCategory, kSource, "", text, 0.0);
    }
    // The catalogue entries of matrix errors take the text as their only argument.
    eRunErrReport(code == kFatalMatrixCode ? kMatrixErrorCode : code, text);
}

void INTEG_functions::setEigenErrorHandler(INTEG_interfaceErrorEigen* handler)
{
    if (TKI_manager* manager = handlerManager(mainModelPtr()))
        manager->setEigenErrorPtr(handler);
}

INTEG_interfaceErrorEigen* INTEG_functions::getEigenErrorHandler()
{
    return getEigenErrorHandler(mainModelPtr());
}

INTEG_interfaceErrorEigen* INTEG_functions::getEigenErrorHandler(INTEG_topClass* owner)
{
    TKI_manager* manager = handlerManager(owner);
    return manager != nullptr ? manager->eigenErrorPtr() : nullptr;
}
