# The runtime: every source under sources/<subsystem>/ is compiled once, position-independent,
# into the static library zelint_static. The shared runtime libzelint_<toolset>.so and the tests
# both link it. New files are picked up at configure time without editing this file.

set(ZELINT_SUBSYSTEMS platform core xml MVC kernel tables nonlinear solver reports deckfiles deck
    integrators daenum remote remote/ua)
set(ZELINT_SOURCES)
foreach(sub IN LISTS ZELINT_SUBSYSTEMS)
  file(GLOB _srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/sources/${sub}/*.cpp")
  list(APPEND ZELINT_SOURCES ${_srcs})
endforeach()

# Generated sources (tables built from outside data at build time).
include(${PROJECT_SOURCE_DIR}/cmake/generated.cmake OPTIONAL)

add_library(zelint_static STATIC ${ZELINT_SOURCES} ${ZELINT_GENERATED_SOURCES})
target_include_directories(zelint_static PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/sources>
  $<BUILD_INTERFACE:${UTFCPP_INCLUDE_DIR}>)
target_compile_features(zelint_static PUBLIC cxx_std_17)
set(ZELINT_PRODUCT_WEB_ADDRESS "www.quorvane.example" CACHE STRING "Host name of the product's web site")
set(ZELINT_MAKER_WEB_ADDRESS "www.brenholt.example" CACHE STRING "Host name of the maker's web site")
target_compile_definitions(zelint_static PUBLIC ZELINT_TOOLSET="${ZELINT_TOOLSET}"
  PRIVATE ZELINT_BUILDING_RUNTIME
  ZELINT_PRODUCT_WEB_ADDRESS="${ZELINT_PRODUCT_WEB_ADDRESS}"
  ZELINT_MAKER_WEB_ADDRESS="${ZELINT_MAKER_WEB_ADDRESS}")
find_package(LAPACK REQUIRED)
target_link_libraries(zelint_static PUBLIC ${CMAKE_DL_LIBS} LAPACK::LAPACK)

add_library(zelint SHARED ${PROJECT_SOURCE_DIR}/sources/ZELINT_library.cpp)
# RUNPATH $ORIGIN: a module the runtime loads by its name alone (the DASPK module) is found by the
# system's module search beside the runtime, in the build tree as where it is installed.
set_target_properties(zelint PROPERTIES OUTPUT_NAME "zelint_${ZELINT_TOOLSET}"
  BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN")
target_link_libraries(zelint PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zelint_static>")
target_link_options(zelint PRIVATE -Wl,--no-undefined)
target_include_directories(zelint PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/sources>
  $<BUILD_INTERFACE:${UTFCPP_INCLUDE_DIR}>)
target_compile_features(zelint PUBLIC cxx_std_17)

# The runtime as an FMU's binary carries it (cmake/tesk_deck.cmake): the same static library,
# linked into the binary with the deck, and LAPACK and BLAS from their static archives (Debian's
# position-independent LAPACK archive, the reference BLAS), so that the binary needs no library
# beyond those of a standard system. The archives' error handler is replaced by the binary's own
# (sources/ZELINT_fmuBinary.cpp), which keeps the Fortran run-time out. Consumers also get the
# version script that exports the FMI 2.0 functions alone.
find_library(ZELINT_STATIC_LAPACK NAMES liblapack_pic.a liblapack.a REQUIRED)
find_library(ZELINT_STATIC_BLAS NAMES libblas.a PATH_SUFFIXES blas REQUIRED)
set(ZELINT_FMU_EXPORTS "${PROJECT_SOURCE_DIR}/cmake/fmu_exports.map")
# The same holds where the runtime is installed (cmake/install.cmake): the static library and the
# binary's source and export list beside it, and Debian's archives.
add_library(zelint_fmu_runtime INTERFACE)
add_dependencies(zelint_fmu_runtime zelint_static)
target_sources(zelint_fmu_runtime INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/sources/ZELINT_fmuBinary.cpp>
  $<INSTALL_INTERFACE:share/zelint/fmu/ZELINT_fmuBinary.cpp>)
target_include_directories(zelint_fmu_runtime INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/sources>)
target_compile_definitions(zelint_fmu_runtime INTERFACE ZELINT_TOOLSET="${ZELINT_TOOLSET}")
target_compile_features(zelint_fmu_runtime INTERFACE cxx_std_17)
target_link_libraries(zelint_fmu_runtime INTERFACE
  $<BUILD_INTERFACE:$<TARGET_FILE:zelint_static>> $<INSTALL_INTERFACE:$<TARGET_FILE:zelint::zelint_static>>
  ${ZELINT_STATIC_LAPACK} ${ZELINT_STATIC_BLAS} ${CMAKE_DL_LIBS})
set_target_properties(zelint_fmu_runtime PROPERTIES EXPORT_NAME fmu_runtime)
target_link_options(zelint_fmu_runtime INTERFACE
  -Wl,-z,defs -Wl,-Bsymbolic
  $<BUILD_INTERFACE:-Wl,--version-script=${ZELINT_FMU_EXPORTS}>
  $<INSTALL_INTERFACE:-Wl,--version-script=$<INSTALL_PREFIX>/share/zelint/fmu/fmu_exports.map>
  -Wl,--enable-new-dtags)
