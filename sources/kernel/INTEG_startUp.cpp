/*
 * Turns the process arguments into owned UTF-8 strings and brings a model to the state in which
 * its deck can start. Both argument functions run through one copying template and differ only in
 * the conversion they pass; releaseUtf8argv takes back what they hand out, with the same count.
 * initSimula works in a fixed order: main model, programme flags, manager and log, solver,
 * experiment variables, symbols, deck. Later steps read what earlier ones left in the model or its
 * solver, so the order must be kept.
 */
#include "kernel/INTEG_startUp.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "MVC/MVC_model.h"
#include "core/TKI_manager.h"
#include "core/TKI_utf8.h"
#include "deck/INTEG_deck.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "xml/TKI_settings.h"

namespace {

// A wchar_t text as UTF-32 code points (wchar_t is 32 bits on this platform).
std::u32string utf32Of(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "wchar_t texts are UTF-32 here");
    std::u32string out;
    for (; *text != L'\0'; ++text) out += static_cast<char32_t>(*text);
    return out;
}

// result := `count` new null-terminated copies of the arguments, each made by convert(argument,
// text); false, with nothing left allocated, for a null argument or one that convert refuses.
template <typename Char, typename Convert>
bool copyArguments(int count, Char** values, char**& result, Convert convert)
{
    // Cleared before the first test, so every false return leaves the caller with null.
    result = nullptr;
    if (count < 0) return false;
    if (count == 0) return true;
    if (values == nullptr) return false;
    char** strings = new (std::nothrow) char*[static_cast<std::size_t>(count)]();
    if (strings == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        std::string utf8;
        char* copy = nullptr;
        if (values[i] != nullptr && convert(values[i], utf8)) copy = new (std::nothrow) char[utf8.size() + 1];
        // A null argument, a refused conversion and a failed allocation all end here with copy
        // still null. When argument 2 fails, strings 0 and 1 are freed together with the array;
        // passing i as the count covers exactly the finished copies.
        if (copy == nullptr) {
            releaseUtf8argv(i, strings);
            return false;
        }
        std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
        strings[i] = copy;
    }
    // Handed over only when every copy exists, so the caller never sees a half-filled array.
    result = strings;
    return true;
}

}  // namespace

bool createUtf8argv(int count, wchar_t** values, char**& result)
{
    return copyArguments(count, values, result,
                         [](const wchar_t* value, std::string& utf8) { return utf32ToUtf8(utf32Of(value), utf8); });
}

bool copyUtf8argv(int count, char** values, char**& result)
{
    return copyArguments(count, values, result, [](const char* value, std::string& utf8) {
        if (!isValidUtf8(value)) return false;
        utf8 = value;
        return true;
    });
}

void releaseUtf8argv(int count, char**& strings)
{
    // The pointer is passed by reference and nulled at the end, so a second release through the
    // same variable does nothing.
    if (strings == nullptr) return;
    for (int i = 0; i < count; ++i) delete[] strings[i];
    delete[] strings;
    strings = nullptr;
}

namespace {

// A model that has no main model yet becomes one (an internal model only learns its owner).
void becomeMainModel(INTEG_simula* model, bool withDeck)
{
    if (model->internalModel()) {
        model->setMainModelPtr(model->ownerModel);
        return;
    }
    model->setMainModel(model);
    model->setMainModelPtr(model);
    model->deck = withDeck;
    TKI_manager* manager = model->manager();
    if (manager == nullptr || manager->settings() == nullptr) return;
    bool userConfigRead = false;
    std::string error;
    manager->settings()->runStartUpSequence(userConfigRead, error);
}

}  // namespace

bool initSimula(INTEG_simula* model, const char* destinationPath, bool clearProgrammeFlags, bool,
                void* deck)
{
    if (model == nullptr) return false;
    if (model->mainModel() == nullptr) becomeMainModel(model, deck != nullptr);
    if (clearProgrammeFlags) {
        model->setTraceProgramme(false);
        model->setLogProgramme(false);
        model->setWarnProgramme(false);
        model->setPprProgramme(false);
    }
    // Taken after becomeMainModel, which may just have made the model its own main model.
    const bool ownMain = model->mainModel() == model;
    if (ownMain && !model->internalModel()) {
        TKI_manager* manager = model->manager();
        if (manager != nullptr) {
            if (destinationPath != nullptr) manager->errors_setDestinationPath(destinationPath);
            // Tested after the clearing above, so the log follows the flags as this call leaves
            // them.
            if (!model->silentMode() && model->logProgramme())
                manager->errors_setLogIsActive(true, manager->destinationPath());
        }
    } else if (model->mainModel() != nullptr) {
        model->setManager(model->mainModel()->manager());
    }
    // The log state goes into static members shared by all models, hence only a main model writes
    // it, after its log was switched.
    if (ownMain && model->manager() != nullptr) {
        INTEG_topClass::logOverride = model->manager()->errors_logIsActive();
        INTEG_topClass::logOverrideSet = true;
    }

    INTEG_solver* solver = nullptr;
    try {
        solver = model->getSolver();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return false;
    } catch (...) {
        // An exception of an unknown type joins the null-solver case below and gets the same
        // message.
        solver = nullptr;
    }
    if (solver == nullptr) {
        std::cout << "Unknown error initializing." << std::endl;
        return false;
    }
    model->addExptVariables();
    if (solver->symbolMap.empty()) return false;
    solver->buildSymbols();
    // A model under another main model is finished here without a deck; a main model goes on and
    // attaches null.
    if (!ownMain && deck == nullptr) return true;
    // The cast checks nothing: the caller must pass a pointer that was an INTEG_deck pointer
    // before it became void.
    solver->deck = static_cast<INTEG_deck*>(deck);
    return solver->deckBegin();
}
