# The outside sparse solvers that the sparse LU tests and benchmark compare with (never linked
# into the runtime): SuiteSparse's UMFPACK, KLU, BTF and CXSparse, and SuperLU; and the folder of
# the Harwell-Boeing samples that Debian's SuperLU_DIST package ships.
if(NOT TARGET zelint_sparse_references)
  find_path(SUITESPARSE_INCLUDE_DIR umfpack.h PATH_SUFFIXES suitesparse REQUIRED)
  find_path(SUPERLU_INCLUDE_DIR slu_ddefs.h PATH_SUFFIXES superlu REQUIRED)
  find_library(UMFPACK_LIBRARY umfpack REQUIRED)
  find_library(KLU_LIBRARY klu REQUIRED)
  find_library(BTF_LIBRARY btf REQUIRED)
  find_library(CXSPARSE_LIBRARY cxsparse REQUIRED)
  find_library(SUPERLU_LIBRARY superlu REQUIRED)
  find_path(HARWELL_BOEING_DIR g4.rua
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/superlu-dist/tests/EXAMPLE
    NO_DEFAULT_PATH REQUIRED)
  add_library(zelint_sparse_references INTERFACE)
  target_include_directories(zelint_sparse_references SYSTEM INTERFACE
    ${SUITESPARSE_INCLUDE_DIR} ${SUPERLU_INCLUDE_DIR})
  target_link_libraries(zelint_sparse_references INTERFACE
    ${UMFPACK_LIBRARY} ${KLU_LIBRARY} ${BTF_LIBRARY} ${CXSPARSE_LIBRARY} ${SUPERLU_LIBRARY})
endif()
