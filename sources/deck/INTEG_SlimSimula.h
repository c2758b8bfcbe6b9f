#pragma once
// The thin-model interface: how code outside the runtime (a deck library, a host) drives one
// model object without seeing the runtime's classes. A model's createThinModel (mode 1) hands an
// object of this interface out as an untyped pointer; deleting it through the virtual destructor
// deletes the model it wraps.
//
// Rules a caller must know:
// - The order of the operations below is the binary interface outside callers are compiled
//   against: never reorder, insert or remove one (a new operation goes into a derived class).
// - No operation throws: a failure gives false, 0, -1, an empty text or the result stated.
// - For a deck model, the operations marked "in" write only the deck's PUBLIC inputs and those
//   marked "out" read only its PUBLIC outputs (the deck's own variable records decide); anything
//   else is refused (false) or reads 0, false or an empty text without touching the model. An
//   index is a 1-based position in the model's variable list of the run mode (for an FMI
//   instance, the FMI value reference).
#include <string>

class INTEG_statistics;
class INTEG_variable;
enum t_statusIntegration : int;
enum MDL_e_type : int;
enum MDL_var_type : int;

class INTEG_SlimSimula {
public:
    virtual ~INTEG_SlimSimula() = 0;

    // The guarded experiment statements; an unexpected failure gives INTEG_NOK (the statement
    // operations) or STEADY_NOK and a message.
    virtual t_statusIntegration INTEG(int& status, std::string& message) = 0;
    virtual t_statusIntegration INTEG_STEP(int& status, std::string& message) = 0;
    virtual t_statusIntegration INTEG_CINT(int& status, std::string& message) = 0;
    virtual t_statusIntegration STEADY(int& status, std::string& message) = 0;

    // Variables: the count (a deck's own list), the name of an index, the index of a name.
    virtual int getNumberVars() = 0;
    virtual std::string getVarName(const int& index) = 0;
    virtual int getVarIndex(const std::string& name) = 0;
    virtual bool existsVariable(const std::string& name) = 0;
    virtual MDL_e_type getVarType(const std::string& name) = 0;
    virtual MDL_var_type getVarCategory(const std::string& name) = 0;

    // Values by index and by name (getters "out", setters "in").
    virtual double getValueReal(const int& index) = 0;
    virtual double getValueReal(const std::string& name) = 0;
    virtual bool setValueReal(const int& index, const double& value) = 0;
    virtual bool setValueReal(const std::string& name, const double& value) = 0;
    virtual int getValueInt(const int& index) = 0;
    virtual int getValueInt(const std::string& name) = 0;
    virtual bool setValueInt(const int& index, const int& value) = 0;
    virtual bool setValueInt(const std::string& name, const int& value) = 0;
    virtual bool getValueBool(const int& index) = 0;
    virtual bool getValueBool(const std::string& name) = 0;
    virtual bool setValueBool(const int& index, const bool& value) = 0;
    virtual bool setValueBool(const std::string& name, const bool& value) = 0;
    // By index the value of any type as text; by name a STRING or FILEPATH value.
    virtual std::string getValueString(const int& index) = 0;
    virtual std::string getValueString(const std::string& name) = 0;
    virtual bool setValueString(const int& index, const std::string& value) = 0;
    virtual bool setValueString(const std::string& name, const std::string& value) = 0;
    virtual std::string getValueEnum(const int& index) = 0;
    virtual std::string getValueEnum(const std::string& name) = 0;
    virtual bool setValueEnum(const int& index, const std::string& literal) = 0;
    virtual bool setValueEnum(const std::string& name, const std::string& literal) = 0;

    // A deck is reset as its host interface resets it; a deck model refuses the state
    // statements (catalogue messages 289 and 290).
    virtual void RESET() = 0;
    virtual void SAVE_STATE(const std::string& name, const int& format) = 0;
    virtual void RESTORE_STATE(const std::string& name, const int& format, const int& point) = 0;
    virtual bool FREEZE_DYNAMIC(const std::string& name) = 0;
    virtual bool UNFREEZE_DYNAMIC(const std::string& name) = 0;
    virtual bool useEquationForBoundaryStr(const std::string& name, const bool& use) = 0;
    // The model's experiment body, guarded.
    virtual bool runExperiment(int& status, std::string& message) = 0;

    virtual std::string getValueAsString(const int& index) = 0;
    virtual std::string getValueAsString(const std::string& name) = 0;
    virtual bool setValueAsString(const int& index, const std::string& text) = 0;
    virtual bool setValueAsString(const std::string& name, const std::string& text) = 0;

    virtual bool getConvergenceStatistics(INTEG_statistics* statistics) = 0;
    virtual std::string versionReport() = 0;
    // The properties of the variable of an index (for a deck, with its deck visibility).
    virtual bool getVariableProperties(const int& index, INTEG_variable* variable) = 0;
    virtual std::string getVariableNameByIndex(const int& index, bool& notFound, INTEG_variable* variable) = 0;

    // The experiment variables.
    virtual void setTIME(const double& value) = 0;
    virtual double getTIME() = 0;
    virtual void setTSTOP(const double& value) = 0;
    virtual double getTSTOP() = 0;
    virtual void setCINT(const double& value) = 0;
    virtual double getCINT() = 0;
    virtual void setIMETHOD(const int& value) = 0;
    virtual int getIMETHOD() = 0;
    virtual void setSMETHOD(const int& value) = 0;
    virtual int getSMETHOD() = 0;
    virtual void setJMETHOD(const int& value) = 0;
    virtual int getJMETHOD() = 0;
    virtual void setLMETHOD(const int& value) = 0;
    virtual int getLMETHOD() = 0;
    virtual void setABS_ERROR(const double& value) = 0;
    virtual double getABS_ERROR() = 0;
    virtual void setREL_ERROR(const double& value) = 0;
    virtual double getREL_ERROR() = 0;
    virtual void setREPORT_MODE(const int& value) = 0;
    virtual int getREPORT_MODE() = 0;
    virtual int getTOLTYPE() = 0;
    virtual void setTOLTYPE(const int& value) = 0;
    virtual double getTOLERANCE() = 0;
    virtual void setTOLERANCE(const double& value) = 0;

    // The host's hooks (functor pointers are the runtime's interfaces, passed untyped).
    virtual bool commSetFunctor(void* functor) = 0;
    virtual bool outputSetFunction(bool (*function)(const char* text, bool flag)) = 0;
    virtual bool outputSetFunctor(void* functor) = 0;
    virtual bool commSetRefreshFunction(bool (*function)()) = 0;

    virtual int getNSTEPS() = 0;
    virtual void setNSTEPS(const int& value) = 0;

    // The stand-alone run and its start-up.
    virtual int mainLoop(int argc, char** argv) = 0;
    virtual bool initSimula(const std::string& experimentName, bool clearProgrammeFlags, bool unused) = 0;
    virtual bool initSimulaPlotView() = 0;
    virtual void reservedOperation() = 0;
    virtual void setReportPeriodRequest(bool request) = 0;
    virtual bool pauseRT() = 0;
    virtual bool resumeRT() = 0;

    // The model's programme flags.
    virtual bool traceProgramme() = 0;
    virtual void setTraceProgramme(bool on) = 0;
    virtual bool logProgramme() = 0;
    virtual void setLogProgramme(bool on) = 0;
    virtual bool warnProgramme() = 0;
    virtual void setWarnProgramme(bool on) = 0;
    virtual bool pprProgramme() = 0;
    virtual void setPprProgramme(bool on) = 0;

    virtual bool isDeck() = 0;
    virtual void REPORT_TABLE(const std::string& file, const std::string& variables, bool withoutAliases,
                              int digits, bool writeVersionInfo, bool inModelOrder,
                              const std::string& separator) = 0;
    // The model's built-in cardpack in chunks (the model's gcs hook).
    virtual bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) = 0;
    // INTEG_simula::checkErrors: the RUV numbers and messages of the worst entries.
    virtual bool checkErrors(int& first, int& second, std::string* firstText, std::string* secondText) = 0;
};

inline INTEG_SlimSimula::~INTEG_SlimSimula() {}
