# SUNDIALS libraries (libsundials-dev) for the tests and benchmarks that call it directly; the
# runtime never links them (the solver wrapper carries its own copy, modules/zelsdl/).
#
# ZELINT_SUNDIALS_IDA_LIBRARIES: IDA with serial vectors, the dense, band and sparse matrices
# and their direct solvers (KLU for the sparse one). ZELINT_SUNDIALS_IDAS_LIBRARIES: the same
# with IDAS in place of IDA. IDAS carries IDA's function names, so a program links one of the
# two lists, never both. ZELINT_SUNDIALS_CVODES_LIBRARIES: CVODES, to add to either.
set(_zelint_sundials_common sundials_nvecserial sundials_sunmatrixdense sundials_sunmatrixband
    sundials_sunmatrixsparse sundials_sunlinsoldense sundials_sunlinsolband sundials_sunlinsolklu)
foreach(lib IN ITEMS sundials_ida sundials_idas sundials_cvodes ${_zelint_sundials_common})
  find_library(ZELINT_LIB_${lib} NAMES ${lib} REQUIRED)
endforeach()
set(ZELINT_SUNDIALS_IDA_LIBRARIES ${ZELINT_LIB_sundials_ida})
set(ZELINT_SUNDIALS_IDAS_LIBRARIES ${ZELINT_LIB_sundials_idas})
foreach(lib IN LISTS _zelint_sundials_common)
  list(APPEND ZELINT_SUNDIALS_IDA_LIBRARIES ${ZELINT_LIB_${lib}})
  list(APPEND ZELINT_SUNDIALS_IDAS_LIBRARIES ${ZELINT_LIB_${lib}})
endforeach()
set(ZELINT_SUNDIALS_CVODES_LIBRARIES ${ZELINT_LIB_sundials_cvodes})
