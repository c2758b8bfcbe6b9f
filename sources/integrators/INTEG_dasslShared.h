#pragma once
// What the DASSL and DASPK drivers share: the step limits kept in INFO and RWORK, the model's
// settings copied into RPAR and IPAR before every call of the routine, and the texts of the
// return codes that both drivers explain alike.
#include <cstdint>

class INTEG_simula;

namespace dasslshared {

// h > 0: INFO(7) = 1 and RWORK(2) = h; else INFO(7) = 0 and RWORK(2) = 0.
void setMaxStep(std::int32_t* info, double* rwork, double h);
// h > 0: INFO(8) = 1 and RWORK(3) = h; else INFO(8) = 0, RWORK(3) left as it is.
void setInitialStep(std::int32_t* info, double* rwork, double h);
// RPAR(2..4): the nonlinearity report's threshold, the sparse factorisation's pivot threshold
// and the third solver factor; IPAR(3) (the nonlinearity check) and IPAR(5) (the Jacobian hook)
// 1 when "DBG3" is active for the model and its switch is on, else 0.
void copyModelSettings(INTEG_simula& model, double* rpar, std::int32_t* ipar);

extern const char* const kLargeWork;         // IDID -1
extern const char* const kErrorTestFailures;  // IDID -6
extern const char* const kIresMinusOne;       // IDID -10
extern const char* const kIresMinusTwo;       // IDID -11
extern const char* const kInitialYprime;      // IDID -12

}  // namespace dasslshared
