#pragma once
// The bus of named values that model code hands to EOpcuaClient::opcuaDeckSetBusValues (values
// sent) and opcuaDeckGetBusValues (values received): four lists of variable names, real (R),
// boolean (B), integer (I) and text (S), and beside them four lists of values of those kinds.
// The exchange pairs the n-th name of a kind with the n-th value of that kind. The bus itself
// does no communication.
//
// Rules a caller must know:
// - Indices are 1-based. A read at a bad index prints the vector's message on standard output
//   and gives the kind's default (0.0, false, 0, ""); a write below 1 goes to element 1, past
//   the end it fills the gap with defaults (so the value lands at that index).
// - Names and values are independent lists; names may repeat and are never cleared.
// - Generated model code calls through the virtual table, so the order of the virtual members
//   below is fixed: the base's two, the destructor, then each row in the order R, B, I, S.
#include <string>

#include "core/EVector.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class ZELINT_API EOpcuaDeckBus : public INTEG_functions {
public:
    // The owner is the main model (INTEG_topClass*), or null.
    explicit EOpcuaDeckBus(void* owner = nullptr);
    EOpcuaDeckBus(const EOpcuaDeckBus&) = delete;
    EOpcuaDeckBus& operator=(const EOpcuaDeckBus&) = delete;
    virtual ~EOpcuaDeckBus();

    // The new number of names of that kind.
    virtual int addNameR(std::string name);
    virtual int addNameB(std::string name);
    virtual int addNameI(std::string name);
    virtual int addNameS(std::string name);
    virtual std::string getNameR(int i);
    virtual std::string getNameB(int i);
    virtual std::string getNameI(int i);
    virtual std::string getNameS(int i);
    virtual int getSizeNamesR();
    virtual int getSizeNamesB();
    virtual int getSizeNamesI();
    virtual int getSizeNamesS();
    // 0 when stored, 1 when the list could not grow.
    virtual int setValueR(int i, double value);
    virtual int setValueB(int i, bool value);
    virtual int setValueI(int i, int value);
    virtual int setValueS(int i, std::string value);
    virtual double getValueR(int i);
    virtual bool getValueB(int i);
    virtual int getValueI(int i);
    virtual std::string getValueS(int i);
    virtual int getSizeValuesR();
    virtual int getSizeValuesB();
    virtual int getSizeValuesI();
    virtual int getSizeValuesS();
    virtual void clearValuesR();
    virtual void clearValuesB();
    virtual void clearValuesI();
    virtual void clearValuesS();

protected:
    EVectorString namesR;
    EVectorString namesB;
    EVectorString namesI;
    EVectorString namesS;
    EVectorReal valuesR;
    EVectorInt valuesB;  // 0 or 1
    EVectorInt valuesI;
    EVectorString valuesS;
};
