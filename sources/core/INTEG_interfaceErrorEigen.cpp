/*
 * Gives the error interface's virtual destructor its single out-of-line definition.
 */
#include "core/INTEG_interfaceErrorEigen.h"

INTEG_interfaceErrorEigen::~INTEG_interfaceErrorEigen() = default;
