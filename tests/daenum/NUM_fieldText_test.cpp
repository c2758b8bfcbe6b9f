// Number fields of the numerical routines' message lines, checked against the formatted output
// of gfortran on the same doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "daenum/NUM_fieldText.h"
#include "test_support.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

// Writes each double (read as its 64-bit pattern) with 1PD22.14 and 1PE9.2, one line each.
const char* const kFortranWriter = R"(program fields
  implicit none
  integer(8) :: bits
  double precision :: v
  integer :: status
  do
    read(*, *, iostat=status) bits
    if (status /= 0) exit
    v = transfer(bits, v)
    write(*, '(1PD22.14)') v
    write(*, '(1PE9.2)') v
  end do
end program
)";

TEST(NumberFields, RealFieldsAgreeWithTheFortranRunTime)
{
    // The fixed values cover both zeros, rounding that carries and the ends of the range:
    // 9.999999999999999 becomes 1.00E+01 with two decimals, 1e100 and 1e-100 need three exponent
    // digits, and the least subnormal and least normal doubles are included.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.75, 9.999999999999999, 0.5e-99, 1e-100, 1e100,
                                  -2.5e200, 1.7976931348623157e308, 4.9406564584124654e-324,
                                  2.2250738585072014e-308, 123456789.125, 1.0 / 3.0, 0.995, 0.005};
    std::mt19937_64 gen(8);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // A mantissa of at most 10 in size times 10^305 stays below the largest double, about 1.8e308,
    // while exponents near -320 lead to subnormal numbers or zero.
    std::uniform_int_distribution<int> exponent(-320, 305);
    for (int k = 0; k < 400; ++k) {
        values.push_back(mantissa(gen) * std::pow(10.0, exponent(gen)));
    }
    TempDir dir;
    writeFile(dir.file("fields.f90"), kFortranWriter);
    std::ostringstream input;
    for (double v : values) {
        // Passing the bits as an integer gives the Fortran program exactly the same double, with
        // no decimal rounding in between. The type is signed to match integer(8).
        std::int64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        input << bits << "\n";
    }
    // The test needs gfortran on the path. Error output is joined to normal output so that the
    // assertion can show the compiler's messages.
    const auto compiled = runCommand("gfortran -o " + shellQuote(dir.file("fields")) + " " +
                                     shellQuote(dir.file("fields.f90")) + " 2>&1");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
    const auto written = runCommand(shellQuote(dir.file("fields")), input.str());
    ASSERT_EQ(written.exitCode, 0);
    std::istringstream lines(written.output);
    // The program answers in input order with two lines for a value, so the same vector must be
    // walked unchanged; a missing line ends the test.
    for (double v : values) {
        SCOPED_TRACE(v);
        std::string d, e;
        ASSERT_TRUE(std::getline(lines, d));
        ASSERT_TRUE(std::getline(lines, e));
        EXPECT_EQ(realField22(v), d);
        EXPECT_EQ(scientificField(v, 9, 2, 'E'), e);
    }
}

TEST(NumberFields, LayoutOfIntegersSpecialValuesAndOverflow)
{
    struct Case {
        std::string field;
        std::string expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In the 22-wide field, sign, digit, point, 14 decimals and four exponent characters make 21,
    // leaving one blank before a minus sign. A three-digit exponent takes the letter's place, as
    // in -1.00-100, whose 9 characters overrun a width of 8.
    const Case cases[] = {
        {integerField(0, 10), "         0"},
        {integerField(-17, 3), "-17"},
        {integerField(42, 6), "    42"},
        // wider than the field: written in full instead of as asterisks
        {integerField(1234567, 6), "1234567"},
        {integerField(-100, 3), "-100"},
        {realField22(1.0), "  1.00000000000000D+00"},
        {realField22(-1.0e-100), " -1.00000000000000-100"},
        {realField22(std::nan("")), "                   NaN"},
        {realField22(inf), "              Infinity"},
        {realField22(-inf), "             -Infinity"},
        {scientificField(0.75, 9, 2, 'E'), " 7.50E-01"},
        {scientificField(-1.0e-100, 9, 2, 'E'), "-1.00-100"},
        {scientificField(-1.0e-100, 8, 2, 'E'), "-1.00-100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field, c.expected);
    }
}

}  // namespace
