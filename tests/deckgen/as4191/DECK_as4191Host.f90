! A host written as Fortran programs exchange data with a deck: the six tables as COMMON blocks
! bound by name to the deck's arrays, REAL*4 and INTEGER words side by side, the deck reached
! through its C entry points. The test drives it through the subroutines below.
module as4191_host
  use iso_c_binding
  implicit none

  include 'as4191_tables.inc'

  interface
    integer(c_int) function c4868getf(name, value) bind(c, name="deck_API_SAEARP4868_c4868getF")
      import :: c_int, c_char, c_float
      character(kind=c_char), intent(in) :: name(*)
      real(c_float), intent(out) :: value
    end function
    integer(c_int) function c4868getd(name, value) bind(c, name="deck_API_SAEARP4868_c4868getD")
      import :: c_int, c_char, c_double
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(out) :: value
    end function
    integer(c_int) function c4868run() bind(c, name="deck_API_SAEARP4868_c4868run")
      import :: c_int
    end function
    integer(c_int) function c4868seti(name, value) bind(c, name="deck_API_SAEARP4868_c4868setI")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: name(*)
      integer(c_int), value :: value
    end function
  end interface

contains

  ! The leading words of FIXIN and FIXOUT that do not read 1 (0: all of them do).
  integer(c_int) function fortran_leading_words_not_one() bind(c)
    fortran_leading_words_not_one = count(ifixhd /= 1) + count(ifoxhd /= 1)
  end function

  ! Writes the fuel command into VRITAB(1) and reads it back through the deck as a double.
  integer(c_int) function fortran_fuel_command(wfcmd, seen) bind(c)
    real(c_float), value :: wfcmd
    real(c_double), intent(out) :: seen
    vritab(1) = wfcmd
    fortran_fuel_command = c4868getd(c_char_"WFCMD"//c_null_char, seen)
  end function

  ! Runs the deck's experiment with the fuel command written into VRITAB(1); FN as VROTAB(1)
  ! shows it afterwards.
  integer(c_int) function fortran_run_with_fuel(wfcmd, fn) bind(c)
    real(c_float), value :: wfcmd
    real(c_float), intent(out) :: fn
    vritab(1) = wfcmd
    fortran_run_with_fuel = c4868run()
    fn = vrotab(1)
  end function

  ! Sets XMODE through the deck; FIXTAB(1) shows it afterwards.
  integer(c_int) function fortran_set_mode(mode, fixtab1) bind(c)
    integer(c_int), value :: mode
    integer(c_int32_t), intent(out) :: fixtab1
    fortran_set_mode = c4868seti(c_char_"XMODE"//c_null_char, mode)
    fixtab1 = ifixtb(1)
  end function

  ! VROTAB(1..4) and EXOTAB(1) against getF of FN, N, T4, SFC and W2, bit for bit: the number
  ! of outputs that differ, or -1 when a read fails.
  integer(c_int) function fortran_outputs_differ() bind(c)
    character(len=4), parameter :: names(5) = [character(len=4) :: "FN", "N", "T4", "SFC", "W2"]
    real(c_float) :: table(5), value
    integer :: k
    table = [vrotab(1:4), exotab(1)]
    fortran_outputs_differ = 0
    do k = 1, 5
      if (c4868getf(trim(names(k))//c_null_char, value) /= 0) then
        fortran_outputs_differ = -1
        return
      end if
      if (transfer(value, 0_c_int32_t) /= transfer(table(k), 0_c_int32_t)) &
        fortran_outputs_differ = fortran_outputs_differ + 1
    end do
  end function

end module
