! A Fortran host of the turbojet deck library: the deck started through its exchange-table
! initialisation, the tables as COMMON blocks bound by name, REAL*4 inputs written into VRITAB,
! the run, and the results read from VROTAB and EXOTAB beside the single-precision getter.
module tj1_fortran_host
  use iso_c_binding
  implicit none

  include 'as4191_tables.inc'

  interface
    integer(c_int) function deckinitas4191() bind(c, name="deckInitAS4191")
      import :: c_int
    end function
    integer(c_int) function c4868run() bind(c, name="deck_API_SAEARP4868_c4868run")
      import :: c_int
    end function
    integer(c_int) function c4868getf(name, value) bind(c, name="deck_API_SAEARP4868_c4868getF")
      import :: c_int, c_char, c_float
      character(kind=c_char), intent(in) :: name(*)
      real(c_float), intent(out) :: value
    end function
  end interface

contains

  ! Starts the deck; then the leading words of FIXIN and FIXOUT that do not read 1.
  integer(c_int) function tj1_start(notone) bind(c)
    integer(c_int), intent(out) :: notone
    tj1_start = deckinitas4191()
    notone = count(ifixhd /= 1) + count(ifoxhd /= 1)
  end function

  ! One steady point from REAL*4 inputs in VRITAB(1..3); out(1..5) are VROTAB(1..4) and
  ! EXOTAB(1) (FN, N, T4, SFC, W2), differ the number of them not bit-equal to getF (-1 when a
  ! read fails), notone the leading words that do not read 1 afterwards.
  integer(c_int) function tj1_point(wfcmd, alt, mn, out, differ, notone) bind(c)
    real(c_float), value :: wfcmd, alt, mn
    real(c_float), intent(out) :: out(5)
    integer(c_int), intent(out) :: differ, notone
    character(len=4), parameter :: names(5) = [character(len=4) :: "FN", "N", "T4", "SFC", "W2"]
    real(c_float) :: value
    integer :: k
    vritab(1) = wfcmd
    vritab(2) = alt
    vritab(3) = mn
    tj1_point = c4868run()
    out = [vrotab(1:4), exotab(1)]
    differ = 0
    do k = 1, 5
      if (c4868getf(trim(names(k))//c_null_char, value) /= 0) then
        differ = -1
        return
      end if
      if (transfer(value, 0_c_int32_t) /= transfer(out(k), 0_c_int32_t)) differ = differ + 1
    end do
    notone = count(ifixhd /= 1) + count(ifoxhd /= 1)
  end function

end module
