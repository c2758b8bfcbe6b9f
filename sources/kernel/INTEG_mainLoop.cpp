// The main loop of a stand-alone experiment, its test report and the built-in plot views.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "MVC/MVC_integControl.h"
#include "core/INTEG_interfaceErrorEigen.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_startUp.h"
#include "reports/RPT_plot.h"
#include "solver/INTEG_solver.h"
#include "xml/TKI_settings.h"

namespace {

const char* const kTestsReport = "TESTS_REPORT";
const char* const kUsedFilesName = "siminfo.xml";
const char* const kFmiStateInfoName = "fmi_state_info.xml";
// An expectedErrorCode equal to this value makes mainLoop skip the test report.
const int kNoExpectedCode = -1;

enum class t_option { none, expectedCode, ignored, outDir, usedFiles, installDir };

t_option optionOf(const std::string& argument)
{
    // The comparison is exact, case and slash included, so "/e" or "-E" counts as no option.
    if (argument == "/E") return t_option::expectedCode;
    if (argument == "/EXP" || argument == "/INDIR") return t_option::ignored;
    if (argument == "/OUTDIR") return t_option::outDir;
    if (argument == "/PATHUSEDFILES") return t_option::usedFiles;
    if (argument == "/INSTALLDIR") return t_option::installDir;
    return t_option::none;
}

std::string withSlash(const std::string& folder)
{
    // An empty folder stays empty, since adding a slash would turn it into the root folder. "out"
    // gives "out/", and "out/" is left as it is.
    return !folder.empty() && folder.back() != '/' ? folder + '/' : folder;
}

void applyOption(INTEG_simula& model, TKI_manager& manager, t_option option, const std::string& value)
{
    switch (option) {
    case t_option::expectedCode:
        // Reading stops at the first character that is no digit: "12abc" gives 12, and text
        // without a number gives 0.
        model.expectedErrorCode = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        break;
    case t_option::outDir:
        if (!value.empty()) manager.errors_setDestinationPath(withSlash(value).c_str());
        break;
    case t_option::usedFiles:
        if (!value.empty()) manager.setPathUsedFiles(value);
        break;
    case t_option::installDir:
        if (!value.empty()) manager.setInstallationDir(withSlash(value));
        break;
    default:
        break;
    }
}

// Arguments are read as pairs of an option and its value. An unknown argument is reported and
// skipped alone, so whatever follows it is then examined as an option itself. Errors go to the
// error stream and do not stop the run.
void readOptions(int argc, char** argv, INTEG_simula& model, TKI_manager& manager)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        const t_option option = optionOf(argument);
        if (option == t_option::none) {
            std::cerr << "ERROR: unknown parameter: " << argument << std::endl;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "ERROR: invalid use of " << argument << " option." << std::endl;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: in "/INDIR /E" the
        // second word is consumed as a value and sets nothing.
        ++i;
        applyOption(model, manager, option, argv[i] != nullptr ? argv[i] : "");
    }
    // A single argument that is no option is the short form of /E: calling the program with just
    // 979 expects error code 979.
    if (argc == 2 && argv[1] != nullptr && optionOf(argv[1]) == t_option::none)
        applyOption(model, manager, t_option::expectedCode, argv[1]);
}

// The FMI binary-state description beside the used-files record (any old one deleted first).
void writeFmiStateInfo(INTEG_solver& solver, const std::string& usedFilesPath)
{
    const std::string path = fmiStateInfoPath(usedFilesPath);
    removeFile(path);
    std::string description;
    // Returning here leaves no description at all, because the old file is already gone; a reader
    // cannot take that of an earlier run for this one.
    if (!solver.generateFMIBinaryStateInfo(description)) return;
    TKI_ofstream file(path, TKI_modeOut | TKI_modeTrunc | TKI_modeBinary);
    file << description;
    file.close();
}

}  // namespace

std::string fmiStateInfoPath(const std::string& usedFilesPath)
{
    // The record's name is exchanged inside the path, so "run/siminfo.xml" gives
    // "run/fmi_state_info.xml".
    if (usedFilesPath.find(kUsedFilesName) != std::string::npos)
        return replaceAllSubstrings(usedFilesPath, kUsedFilesName, kFmiStateInfoName);
    // Never the record itself: the description goes into its folder.
    return pathDirectory(usedFilesPath) + kFmiStateInfoName;
}

// Appends one line to the report in the current folder, so that successive runs collect there, and
// repeats it on the error stream. Expected 0 and real 979 give "NOK(run-time phase) Error
// expected: 0, Real Error: 979".
void writeTestReport(int expected, int real)
{
    std::string line = expected == real ? "OK(run-time phase)"
                                         : "NOK(run-time phase) Error expected: " + std::to_string(expected) +
                                               ", Real Error: " + std::to_string(real);
    line += '\n';
    TKI_ofstream file(kTestsReport, TKI_modeOut | TKI_modeApp);
    file << line;
    file.close();
    std::cerr << line << std::flush;
}

bool initSimulaPlotView(INTEG_simula* model)
{
    INTEG_solver* solver = model->getSolver();
    for (const char* name : {"#PROGRAMATIC", "#MONITOR"}) {
        auto* view = new RPT_plot(solver, name, "");
        // A view that the solver does not find under its name is not in use there and is deleted
        // here. Otherwise it must stay alive, because the solver refers to it.
        if (solver->findView(name) != view) delete view;
    }
    return true;
}

// Answers 0 when there is no model or when the configuration or workspace cannot be read, and 1 in
// the other cases, even when the run ended with an exception. The result therefore tells whether
// the set-up was read, not whether the experiment succeeded.
int mainLoop(int argc, char** argv, INTEG_simula* model)
{
    if (model == nullptr) return 0;
    INTEG_interfaceErrorEigen* eigenHandler = nullptr;
    // The model lets go of the handler before it is deleted, so it is not left with a dangling
    // pointer. Clearing the local pointer makes a second call harmless, which matters when an
    // exception follows the first.
    auto releaseEigenHandler = [&]() {
        if (eigenHandler == nullptr) return;
        model->setEigenErrorHandler(nullptr);
        delete eigenHandler;
        eigenHandler = nullptr;
    };
    try {
        model->setMainModel(model);
        model->setMainModelPtr(model);
        TKI_manager* manager = model->manager();
        TKI_settings* settings = manager != nullptr ? manager->settings() : nullptr;
        // Settings are null when the manager is, so past this test both pointers can be used
        // without further checks.
        if (settings == nullptr || !settings->loadUserConfig()) {
            std::cout << "Cannot read config file." << std::endl;
            return 0;
        }
        const std::string workspace = settings->activeWorkspaceFile();
        std::string workspaceName = settings->activeWorkspaceName();
        if (!workspace.empty()) {
            std::string error;
            if (!settings->loadWorkspace(workspace, workspaceName, error)) {
                std::cout << error << std::endl;
                return 0;
            }
        }
        readOptions(argc, argv, *model, *manager);

        eigenHandler = new INTEG_functorErrorEigen<INTEG_functions>(model, &INTEG_functions::globalEigenErrorsHandling);
        model->setEigenErrorHandler(eigenHandler);
        const std::string destination = manager->destinationPath();
        model->readFlagsFromConfig();
        // The override counts as unset until its new value is stored, so that nothing called in
        // between takes an old value for the current one.
        INTEG_topClass::logOverrideSet = false;
        if (model->logProgramme()) manager->errors_setLogIsActive(true, destination);
        INTEG_topClass::logOverride = manager->errors_logIsActive();
        INTEG_topClass::logOverrideSet = true;

        INTEG_solver* solver = model->getSolver();
        if (!model->deck) {
            model->addExptVariables();
            solver->buildSymbols();
        }
        initSimulaPlotView(model);
        buildDeckVarsMap(solver);
        std::cout.precision(model->digits);

        // An int thrown by the experiment ends only its body: the description file is skipped, but
        // the test report below is still written. Other exceptions go to the outer handler and
        // produce no report.
        try {
            model->getCtrl()->executeBody();
            const std::string usedFiles = manager->pathUsedFiles();
            if (!model->deck && !usedFiles.empty()) writeFmiStateInfo(*solver, usedFiles);
        } catch (int) {
        }
        if (model->expectedErrorCode != kNoExpectedCode) {
            // The code compared is the one kept by the main model, with this model as the fallback
            // when none is set.
            INTEG_topClass* mainModel = model->mainModel() != nullptr ? model->mainModel() : model;
            writeTestReport(model->expectedErrorCode, mainModel->firstErrorCode);
        }
        releaseEigenHandler();
        return 1;
    } catch (...) {
        releaseEigenHandler();
        std::cerr << "Error: running main loop in model." << std::endl;
        return 1;
    }
}
