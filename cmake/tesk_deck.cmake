# Deck libraries: their generated data, the libraries, their console launchers and their FMUs.
#
# The same file serves this source tree and, installed, the runtime's CMake package
# (find_package(zelint)). It names the runtime by the package's target names: zelint::zelint (the
# shared runtime), zelint::tesk_gen (the deck generator), zelint::fmu_runtime (the runtime as an
# FMU's binary carries it), zelint::zelsdl and zelint::zelhdf (the solver wrapper and the HDF5
# store module, packed into FMUs); this tree defines them as aliases. Its caller sets
# ZELINT_DECK_COMMON_DIR (the deck glue: decks/common/, installed in share/zelint/deck/),
# ZELINT_DECK_LAUNCHER_SOURCE (the launcher's source), ZELINT_FMU_EXPORTS (the FMU's export list)
# and ZELINT_DECK_GENERATOR_DEPENDS (the files whose change makes the generator run again: its own
# sources here, the installed generator in the package).
#
# tesk_generate_deck(NAME n SPEC manifest CONFIG template INPUT supplier_input TYPE deck_type
#                    [CHUNK bytes|total/K] [BAD kind] [DECK_DAT] [FMU] [OUTPUT_DIR dir])
#   runs the generator at build time into OUTPUT_DIR (default <current build folder>/<n>/generated),
#   which then holds <n>.stab.xml, <n>_ids.h, <n>_embedded.cpp, <n>_supplier_config.xml, with
#   DECK_DAT deck.dat and with FMU (a manifest with an [fmi] section) modelDescription.xml. The
#   data is generated again only when the manifest, its data file, the template, the supplier
#   input or the generator change, and the same inputs always give the same bytes. Makes the
#   target <n>_generated, whose properties TESK_GENERATED_DIR and TESK_EMBEDDED_SOURCE name the
#   folder and the embedded data's source (the same values are set as <n>_GENERATED_DIR and
#   <n>_EMBEDDED_SOURCE in the caller's scope). Relative paths are taken from the calling folder.
#
# tesk_add_deck(NAME n SPEC manifest CONFIG template INPUT supplier_input TYPE deck_type
#               [SOURCES model sources...] [DEFINES definitions...] [CHUNK ...] [BAD ...] [DECK_DAT]
#               [LAUNCHER] [FMU])
#   generates as above and, when SOURCES are given, builds the deck library <n>.so (no "lib"
#   prefix) in <current build folder>/<n>/ from the model sources, the embedded data and the deck
#   glue, linked to the shared runtime with -Wl,-z,defs, RPATH $ORIGIN (and the runtime's folder).
#   The model sources define teskNewModel (tesk_model.h); the library exports what tesk_deck.h
#   declares and the FMI 2.0 functions. TYPE deck_opcua builds an OPC UA server deck
#   (TESK_DECK_OPCUA), deck_exenogui a batch deck. With LAUNCHER the deck's console launcher
#   decklaunch_<n without its "tesk_" prefix> is built beside the library (target of that name).
#   With FMU the deck is also built as an FMU's binary, <build>/<n>/fmu_binary/<n>.so (target
#   <n>_fmu_binary): the model sources and the FMI exports linked with the runtime itself
#   (zelint::fmu_runtime), which exports the FMI 2.0 functions alone and needs no file outside the
#   FMU. It is packed as <build>/<n>/<n>.fmu (modelDescription.xml and binaries/linux64/ with
#   <n>.so, the solver wrapper and the HDF5 store module, without debug information; zipped by
#   cmake -E tar), the target <n>_fmu, whose property TESK_FMU names the file.

function(tesk_generate_deck)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "DECK_DAT;FMU" "NAME;SPEC;CONFIG;INPUT;TYPE;CHUNK;BAD;OUTPUT_DIR" "")
  foreach(required NAME SPEC CONFIG INPUT TYPE)
    if(NOT ARG_${required})
      message(FATAL_ERROR "tesk_generate_deck: ${required} is required")
    endif()
  endforeach()
  foreach(file SPEC CONFIG INPUT)
    cmake_path(ABSOLUTE_PATH ARG_${file} BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  endforeach()
  set(dir "${ARG_OUTPUT_DIR}")
  if(NOT dir)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}/generated")
  endif()

  # The shared data file that the manifest names on its "data" line is an input as well.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_SPEC}")
  file(STRINGS "${ARG_SPEC}" data_lines REGEX "^[ \t]*data[ \t]+[^ \t#]+")
  set(data_files)
  foreach(line IN LISTS data_lines)
    string(REGEX REPLACE "^[ \t]*data[ \t]+([^ \t#]+).*$" "\\1" data_file "${line}")
    cmake_path(GET ARG_SPEC PARENT_PATH spec_dir)
    cmake_path(ABSOLUTE_PATH data_file BASE_DIRECTORY "${spec_dir}" NORMALIZE)
    list(APPEND data_files "${data_file}")
  endforeach()

  set(outputs "${dir}/${ARG_NAME}.stab.xml" "${dir}/${ARG_NAME}_ids.h" "${dir}/${ARG_NAME}_embedded.cpp"
      "${dir}/${ARG_NAME}_supplier_config.xml")
  set(arguments --name ${ARG_NAME} --spec "${ARG_SPEC}" --config "${ARG_CONFIG}" --input "${ARG_INPUT}"
      --type ${ARG_TYPE})
  if(ARG_CHUNK)
    list(APPEND arguments --chunk "${ARG_CHUNK}")
  endif()
  if(ARG_BAD)
    list(APPEND arguments --bad "${ARG_BAD}")
  endif()
  if(ARG_DECK_DAT)
    list(APPEND arguments --deck-dat)
    list(APPEND outputs "${dir}/deck.dat")
  endif()
  if(ARG_FMU)
    list(APPEND outputs "${dir}/modelDescription.xml")
  endif()
  # The generator as a command alone: it is built first, but a new build of it (a change of the
  # runtime it links) does not by itself generate the data again.
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND zelint::tesk_gen ${arguments} --out "${dir}"
    DEPENDS "${ARG_SPEC}" "${ARG_CONFIG}" "${ARG_INPUT}" ${data_files} ${ZELINT_DECK_GENERATOR_DEPENDS}
    COMMENT "Generating the data of the deck ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_NAME}_generated DEPENDS ${outputs})
  set_target_properties(${ARG_NAME}_generated PROPERTIES
    TESK_GENERATED_DIR "${dir}" TESK_EMBEDDED_SOURCE "${dir}/${ARG_NAME}_embedded.cpp")
  set(${ARG_NAME}_GENERATED_DIR "${dir}" PARENT_SCOPE)
  set(${ARG_NAME}_EMBEDDED_SOURCE "${dir}/${ARG_NAME}_embedded.cpp" PARENT_SCOPE)
  # Every generation of the build, one line each (name, folder, arguments; tab-separated), for
  # the check that a new run writes the same bytes.
  string(REPLACE ";" "\t" line "${ARG_NAME};${dir};${arguments}")
  set_property(GLOBAL APPEND PROPERTY ZELINT_GENERATED_DECKS "${line}")
endfunction()

function(tesk_add_deck)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "DECK_DAT;FMU;LAUNCHER" "NAME;SPEC;CONFIG;INPUT;TYPE;CHUNK;BAD"
                        "SOURCES;DEFINES")
  set(generate_options)
  foreach(option CHUNK BAD)
    if(ARG_${option})
      list(APPEND generate_options ${option} "${ARG_${option}}")
    endif()
  endforeach()
  foreach(flag DECK_DAT FMU)
    if(ARG_${flag})
      list(APPEND generate_options ${flag})
    endif()
  endforeach()
  tesk_generate_deck(NAME ${ARG_NAME} SPEC "${ARG_SPEC}" CONFIG "${ARG_CONFIG}" INPUT "${ARG_INPUT}"
                     TYPE ${ARG_TYPE} ${generate_options})
  set(generated "${${ARG_NAME}_GENERATED_DIR}")
  set(embedded "${${ARG_NAME}_EMBEDDED_SOURCE}")
  set(${ARG_NAME}_GENERATED_DIR "${generated}" PARENT_SCOPE)
  set(${ARG_NAME}_EMBEDDED_SOURCE "${embedded}" PARENT_SCOPE)
  if(NOT ARG_SOURCES)
    return()  # the library is built once its model sources exist
  endif()
  set(defines ${ARG_DEFINES} TESK_DECK_IDS="${ARG_NAME}_ids.h" TESK_DECK_NAMESPACE=${ARG_NAME})
  if(ARG_TYPE STREQUAL "deck_opcua")
    list(APPEND defines TESK_DECK_OPCUA=1)
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}")

  file(GLOB common_sources CONFIGURE_DEPENDS "${ZELINT_DECK_COMMON_DIR}/*.cpp")
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES} "${embedded}" ${common_sources})
  add_dependencies(${ARG_NAME} ${ARG_NAME}_generated)
  target_include_directories(${ARG_NAME} PRIVATE "${generated}" "${ZELINT_DECK_COMMON_DIR}")
  target_compile_definitions(${ARG_NAME} PRIVATE ${defines})
  target_link_libraries(${ARG_NAME} PRIVATE zelint::zelint)
  target_link_options(${ARG_NAME} PRIVATE -Wl,-z,defs)
  # Only what is marked for export leaves the library (tesk_deck.h, the FMI functions).
  set_target_properties(${ARG_NAME} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${output}"
    BUILD_RPATH "\$ORIGIN;$<TARGET_FILE_DIR:zelint::zelint>"
    INSTALL_RPATH "\$ORIGIN")

  if(ARG_LAUNCHER)
    # Bound to the library at load time, found beside it.
    string(REGEX REPLACE "^tesk_" "" launcher "${ARG_NAME}")
    set(launcher decklaunch_${launcher})
    add_executable(${launcher} "${ZELINT_DECK_LAUNCHER_SOURCE}")
    target_include_directories(${launcher} PRIVATE "${ZELINT_DECK_COMMON_DIR}")
    target_link_libraries(${launcher} PRIVATE ${ARG_NAME})
    set_target_properties(${launcher} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${output}"
      BUILD_RPATH "\$ORIGIN;$<TARGET_FILE_DIR:zelint::zelint>"
      INSTALL_RPATH "\$ORIGIN")
  endif()

  if(ARG_FMU)
    # The FMU's binary is a library of its own: the model, the FMI exports and the runtime
    # (zelint::fmu_runtime), exporting the FMI functions alone and bound to its own symbols, with
    # no RUNPATH but $ORIGIN. The runtime finds its outside modules beside its own file, so the
    # solver wrapper and the HDF5 store go beside the binary in the archive.
    set(binary ${ARG_NAME}_fmu_binary)
    add_library(${binary} SHARED ${ARG_SOURCES} "${embedded}" "${ZELINT_DECK_COMMON_DIR}/deck_exports.cpp")
    add_dependencies(${binary} ${ARG_NAME}_generated)
    target_include_directories(${binary} PRIVATE "${generated}" "${ZELINT_DECK_COMMON_DIR}")
    target_compile_definitions(${binary} PRIVATE ${defines})
    target_link_libraries(${binary} PRIVATE zelint::fmu_runtime)
    set_target_properties(${binary} PROPERTIES
      PREFIX ""
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      OUTPUT_NAME ${ARG_NAME}
      LIBRARY_OUTPUT_DIRECTORY "${output}/fmu_binary"
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH "\$ORIGIN"
      LINK_DEPENDS "${ZELINT_FMU_EXPORTS}")

    set(stage "${output}/fmu")
    set(fmu "${output}/${ARG_NAME}.fmu")
    set(platform "${stage}/binaries/linux64")
    add_custom_command(
      OUTPUT "${fmu}"
      COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${platform}"
      COMMAND ${CMAKE_COMMAND} -E copy "${generated}/modelDescription.xml" "${stage}/modelDescription.xml"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:${binary}>" "${platform}/${ARG_NAME}.so"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:zelint::zelsdl>"
              "${platform}/$<TARGET_FILE_NAME:zelint::zelsdl>"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:zelint::zelhdf>"
              "${platform}/$<TARGET_FILE_NAME:zelint::zelhdf>"
      COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" ${CMAKE_COMMAND} -E tar cf "${fmu}" --format=zip
              modelDescription.xml binaries
      DEPENDS ${binary} zelint::zelsdl zelint::zelhdf "${generated}/modelDescription.xml"
      COMMENT "Packing the FMU ${ARG_NAME}.fmu"
      VERBATIM)
    add_custom_target(${ARG_NAME}_fmu ALL DEPENDS "${fmu}")
    set_target_properties(${ARG_NAME}_fmu PROPERTIES TESK_FMU "${fmu}")
  endif()
endfunction()
