#pragma once
// The communication object of a program that hosts a run (a user interface with a STOP
// button). The host implements it and registers it with INTEG_topClass::commSetFunctor, passing
// the address of this interface part: static_cast<void*>(static_cast<INTEG_interfaceComm*>(p)).
// The model asks it whether STOP was pressed before the experiment body, at every branch and at
// plot updates, and tells it when the body has ended.
#include "core/ZELINT_export.h"

class INTEG_calculation_stamp;

// The message of the ERROR_INFO (stop flag set) that a pressed STOP raises.
constexpr const char* kStopButtonMessage = "Button STOP activated";

class ZELINT_API INTEG_interfaceComm {
public:
    // Operations in this order.
    // Asked before the experiment body runs (argument 0): non-zero when STOP was pressed.
    virtual int stopPressedAtStart(int reserved) = 0;
    // Asked during a calculation with its stamp: non-zero when STOP was pressed.
    virtual int stopPressed(INTEG_calculation_stamp* stamp) = 0;
    // The experiment body has ended (argument 0); the answer is ignored.
    virtual int bodyEnded(int reserved) = 0;
    virtual ~INTEG_interfaceComm() = default;
};
