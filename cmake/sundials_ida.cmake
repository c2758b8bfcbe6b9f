# SUNDIALS IDA with serial vectors and the dense and band direct solvers (libsundials-dev), for the
# tests and benchmarks that compare the DAE integrator with it; the runtime never links it.
set(ZELINT_SUNDIALS_IDA_LIBRARIES)
foreach(lib IN ITEMS sundials_ida sundials_nvecserial sundials_sunmatrixdense
                     sundials_sunmatrixband sundials_sunlinsoldense sundials_sunlinsolband)
  find_library(ZELINT_LIB_${lib} NAMES ${lib} REQUIRED)
  list(APPEND ZELINT_SUNDIALS_IDA_LIBRARIES ${ZELINT_LIB_${lib}})
endforeach()
