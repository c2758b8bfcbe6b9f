# What cmake --install puts in a prefix, the layout the runtime expects of it:
#   lib/                 the shared runtime libzelint_<toolset>.so (RUNPATH $ORIGIN) with the
#                        outside modules beside it, where it looks for them (the solver wrapper,
#                        the HDF5 store, the DASPK module and the sample backward-Euler plug-in),
#                        and libzelint_static.a (the runtime an FMU's binary carries)
#   bin/                 the deck generator tesk_gen and the remote-deck host dos_<toolset>
#   include/zelint/      the runtime's headers, as model code includes them ("kernel/INTEG_simula.h")
#   share/zelint/deck/   the deck glue every deck library is built with
#   share/zelint/launcher/  the source of a deck's console launcher
#   share/zelint/fmu/    what an FMU's binary adds to the static runtime
#   lib/cmake/zelint/    the CMake package: find_package(zelint) gives the targets zelint::... and
#                        the deck function tesk_add_deck (cmake/tesk_deck.cmake)
include(CMakePackageConfigHelpers)
set(ZELINT_INSTALL_DECKDIR "share/zelint/deck")
set(ZELINT_INSTALL_LAUNCHERDIR "share/zelint/launcher")
set(ZELINT_INSTALL_FMUDIR "share/zelint/fmu")
set(ZELINT_INSTALL_PACKAGEDIR "lib/cmake/zelint")

install(TARGETS zelint zelint_static zelint_fmu_runtime tesk_gen zelsdl zelhdf EXPORT zelintTargets
        LIBRARY DESTINATION lib
        ARCHIVE DESTINATION lib
        RUNTIME DESTINATION bin
        INCLUDES DESTINATION include/zelint)
install(TARGETS zelwdaspk zeluserbackeuler LIBRARY DESTINATION lib)
install(TARGETS dos RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sources/ DESTINATION include/zelint
        FILES_MATCHING PATTERN "*.h"
        PATTERN "launcher" EXCLUDE
        PATTERN "surrogate" EXCLUDE)
install(DIRECTORY ${ZELINT_DECK_COMMON_DIR}/ DESTINATION ${ZELINT_INSTALL_DECKDIR})
install(FILES ${ZELINT_DECK_LAUNCHER_SOURCE} DESTINATION ${ZELINT_INSTALL_LAUNCHERDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sources/ZELINT_fmuBinary.cpp ${ZELINT_FMU_EXPORTS}
        DESTINATION ${ZELINT_INSTALL_FMUDIR})

install(EXPORT zelintTargets NAMESPACE zelint:: DESTINATION ${ZELINT_INSTALL_PACKAGEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zelintConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/zelintConfig.cmake
  INSTALL_DESTINATION ${ZELINT_INSTALL_PACKAGEDIR}
  PATH_VARS ZELINT_INSTALL_DECKDIR ZELINT_INSTALL_LAUNCHERDIR ZELINT_INSTALL_FMUDIR)
install(FILES ${PROJECT_BINARY_DIR}/package/zelintConfig.cmake ${PROJECT_SOURCE_DIR}/cmake/tesk_deck.cmake
        DESTINATION ${ZELINT_INSTALL_PACKAGEDIR})
