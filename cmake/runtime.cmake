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
  ${PROJECT_SOURCE_DIR}/sources
  ${UTFCPP_INCLUDE_DIR})
set(ZELINT_PRODUCT_WEB_ADDRESS "www.quorvane.example" CACHE STRING "Host name of the product's web site")
set(ZELINT_MAKER_WEB_ADDRESS "www.brenholt.example" CACHE STRING "Host name of the maker's web site")
target_compile_definitions(zelint_static PUBLIC ZELINT_TOOLSET="${ZELINT_TOOLSET}"
  PRIVATE ZELINT_BUILDING_RUNTIME
  ZELINT_PRODUCT_WEB_ADDRESS="${ZELINT_PRODUCT_WEB_ADDRESS}"
  ZELINT_MAKER_WEB_ADDRESS="${ZELINT_MAKER_WEB_ADDRESS}")
find_package(LAPACK REQUIRED)
target_link_libraries(zelint_static PUBLIC ${CMAKE_DL_LIBS} LAPACK::LAPACK)

add_library(zelint SHARED ${PROJECT_SOURCE_DIR}/sources/ZELINT_library.cpp)
set_target_properties(zelint PROPERTIES OUTPUT_NAME "zelint_${ZELINT_TOOLSET}")
target_link_libraries(zelint PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zelint_static>")
target_link_options(zelint PRIVATE -Wl,--no-undefined)
target_include_directories(zelint PUBLIC ${PROJECT_SOURCE_DIR}/sources ${UTFCPP_INCLUDE_DIR})
