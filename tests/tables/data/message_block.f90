! Writes, with the message format of the engine tables, what a run writes between FREDIRECT and
! FCLOSEREDIRECT: the header, the given message blocks and the closing line.
! Arguments: the output file, then groups of four: name, error number, message, status.
program message_block
  implicit none
  character(len=256) :: path, word
  character(len=6) :: name
  character(len=60) :: text
  integer :: ierr, iok, k, n
  logical :: exists
  call get_command_argument(1, path)
  inquire(file=trim(path), exist=exists)
  if (exists) then
    open(6, file=trim(path), status='REPLACE')
  else
    open(6, file=trim(path), status='NEW')
  end if
  write(6,*) 'Fortran routines output: '
  n = (command_argument_count() - 1) / 4
  do k = 0, n - 1
    call get_command_argument(2 + 4*k, name)
    call get_command_argument(3 + 4*k, word)
    read(word, *) ierr
    call get_command_argument(4 + 4*k, text)
    call get_command_argument(5 + 4*k, word)
    read(word, *) iok
    write(6,100) name, ierr, text, iok
  end do
  write(6,*) 'Close fortran routines output.'
  close(6)
100 format(///,1X,'***  JTHERRP : FONCTIONNEMENT INCORRECT DANS LE SOUS-PROGRAMME ', &
           A6,'  (',I2,')  ***',/,15X,A60,/,15X,'(IOK = ',I2,')')
end program message_block
