#pragma once
// The deck as callers drive it without knowing the model's class: host programs, the
// co-simulation object, the OPC UA server mode and generated model code hold a deck through
// INTEG_deck_intf. Both classes have no data; their operations are pure and in slot order.
//
// Neither class has a destructor in its table of operations: callers never delete through these
// interfaces (the destructors are protected).
#include <string>
#include <vector>

#include "core/ZELINT_export.h"

class INTEG_deck_intf_var;

// The error code and RUV text of the model's last reported period.
class ZELINT_API INTEG_deck_intf_statistics {
public:
    virtual int errorCode() = 0;
    // Zero-terminated; valid until the statistics are written again.
    virtual const char* ruvText() = 0;

protected:
    ~INTEG_deck_intf_statistics() = default;
};

class ZELINT_API INTEG_deck_intf {
public:
    using t_vars = std::vector<INTEG_deck_intf_var*>;

    virtual bool init() = 0;
    virtual bool setObjComm(void* comm) = 0;
    virtual bool destroy() = 0;
    virtual INTEG_deck_intf_var* getVarPtr(const std::string& name) = 0;
    virtual bool getVarsInputOutput(t_vars& out) = 0;
    virtual bool getVarsInput(t_vars& out) = 0;
    virtual bool getVarsOutput(t_vars& out) = 0;
    virtual bool dynAndDerInfo(t_vars& dyn, t_vars& der, std::string& message) = 0;
    virtual bool getDerVarValues(std::vector<double>& values) = 0;
    virtual bool getDynVarValues(std::vector<double>& values) = 0;
    virtual bool setDynVarValues(const std::vector<double>& values) = 0;
    virtual bool opSetTIME(double value) = 0;
    virtual bool opSetTSTOP(double value) = 0;
    virtual bool opSetCINT(double value) = 0;
    virtual bool opSetVarValueI(const std::string& name, int value) = 0;
    virtual bool opSetVarValueD(const std::string& name, double value) = 0;
    virtual bool opSetVarValueC(const std::string& name, const std::string& value) = 0;
    virtual bool opGetTIME(double& out) = 0;
    virtual bool opGetTSTOP(double& out) = 0;
    virtual bool opGetCINT(double& out) = 0;
    virtual bool opGetVarValueI(const std::string& name, int& out) = 0;
    virtual bool opGetVarValueD(const std::string& name, double& out) = 0;
    virtual bool opGetVarValueC(const std::string& name, std::string& out) = 0;
    // The experiment statements; each returns its t_statusIntegration as an int.
    virtual int INTEG() = 0;
    virtual int INTEG_STEP() = 0;
    virtual int INTEG_CINT() = 0;
    virtual int STEADY() = 0;
    // fromDisk: the state file may be taken from the deck's execution folder (by its bare file
    // name), not only from the in-memory deck files. False when nothing was restored.
    virtual bool RESTORE_STATE(const std::string& name, bool fromDisk) = 0;
    virtual bool SAVE_STATE(const std::string& name) = 0;
    virtual bool checkBoundaryWithLaw(const std::string& name) = 0;
    virtual INTEG_deck_intf_statistics* opGetStatistics() = 0;
    virtual bool opSetInhibitExpOutputs(bool inhibit) = 0;
    virtual bool opRun() = 0;
    virtual bool opReset() = 0;
    virtual bool checkErrors(int& first, int& second, std::string* firstText, std::string* secondText) = 0;

protected:
    INTEG_deck_intf() = default;
    INTEG_deck_intf(const INTEG_deck_intf&) = default;
    INTEG_deck_intf& operator=(const INTEG_deck_intf&) = default;
    ~INTEG_deck_intf() = default;
};
