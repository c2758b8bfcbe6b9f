# Sample deck libraries: their generated data and the libraries themselves.
#
# tesk_generate_deck(NAME n SPEC manifest CONFIG template INPUT supplier_input TYPE deck_type
#                    [CHUNK bytes|total/K] [BAD kind] [DECK_DAT] [FMU] [OUTPUT_DIR dir])
#   runs tesk_gen at build time into OUTPUT_DIR (default <build>/decks/<n>/generated), which then
#   holds <n>.stab.xml, <n>_ids.h, <n>_embedded.cpp, <n>_supplier_config.xml, with DECK_DAT
#   deck.dat and with FMU (a manifest with an [fmi] section) modelDescription.xml. Makes the
#   target <n>_generated, whose properties TESK_GENERATED_DIR and
#   TESK_EMBEDDED_SOURCE name the folder and the embedded data's source (the same values are set
#   as <n>_GENERATED_DIR and <n>_EMBEDDED_SOURCE in the caller's scope). Relative paths are taken
#   from the calling folder.
#
# tesk_add_deck(NAME n SPEC manifest CONFIG template INPUT supplier_input TYPE deck_type
#               [SOURCES model sources...] [DEFINES definitions...] [CHUNK ...] [BAD ...] [DECK_DAT]
#               [FMU])
#   generates as above and, when SOURCES are given, builds the deck library <n>.so (no "lib"
#   prefix) in <build>/decks/<n>/ from the model sources, the embedded data and decks/common/,
#   linked to the shared runtime with -Wl,-z,defs, RPATH $ORIGIN (and the runtime's build folder).
#   The library exports what decks/common/tesk_fixture.h declares and the FMI 2.0 functions. With
#   FMU the deck is also built as an FMU's binary, <build>/decks/<n>/fmu_binary/<n>.so (target
#   <n>_fmu_binary): the model sources and the FMI exports linked with the runtime itself
#   (zelint_fmu_runtime), which exports the FMI 2.0 functions alone and needs no file outside the
#   FMU. It is packed as <build>/decks/<n>/<n>.fmu (modelDescription.xml and binaries/linux64/
#   with <n>.so, the solver wrapper and the HDF5 store module, without debug information; zipped
#   by cmake -E tar), the target <n>_fmu, whose property TESK_FMU names the file.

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
    set(dir "${CMAKE_BINARY_DIR}/decks/${ARG_NAME}/generated")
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
  set(options)
  if(ARG_CHUNK)
    list(APPEND options --chunk "${ARG_CHUNK}")
  endif()
  if(ARG_BAD)
    list(APPEND options --bad "${ARG_BAD}")
  endif()
  if(ARG_DECK_DAT)
    list(APPEND options --deck-dat)
    list(APPEND outputs "${dir}/deck.dat")
  endif()
  if(ARG_FMU)
    list(APPEND outputs "${dir}/modelDescription.xml")
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND tesk_gen --name ${ARG_NAME} --spec "${ARG_SPEC}" --config "${ARG_CONFIG}" --input "${ARG_INPUT}"
            --type ${ARG_TYPE} --out "${dir}" ${options}
    DEPENDS tesk_gen "${ARG_SPEC}" "${ARG_CONFIG}" "${ARG_INPUT}" ${data_files}
    COMMENT "Generating the data of the deck ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_NAME}_generated DEPENDS ${outputs})
  set_target_properties(${ARG_NAME}_generated PROPERTIES
    TESK_GENERATED_DIR "${dir}" TESK_EMBEDDED_SOURCE "${dir}/${ARG_NAME}_embedded.cpp")
  set(${ARG_NAME}_GENERATED_DIR "${dir}" PARENT_SCOPE)
  set(${ARG_NAME}_EMBEDDED_SOURCE "${dir}/${ARG_NAME}_embedded.cpp" PARENT_SCOPE)
endfunction()

function(tesk_add_deck)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "DECK_DAT;FMU" "NAME;SPEC;CONFIG;INPUT;TYPE;CHUNK;BAD" "SOURCES;DEFINES")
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
  set(${ARG_NAME}_GENERATED_DIR "${${ARG_NAME}_GENERATED_DIR}" PARENT_SCOPE)
  set(${ARG_NAME}_EMBEDDED_SOURCE "${${ARG_NAME}_EMBEDDED_SOURCE}" PARENT_SCOPE)
  if(NOT ARG_SOURCES)
    return()  # the library is built once its model sources exist
  endif()

  file(GLOB common_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/decks/common/*.cpp")
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES} "${${ARG_NAME}_EMBEDDED_SOURCE}" ${common_sources})
  add_dependencies(${ARG_NAME} ${ARG_NAME}_generated)
  target_include_directories(${ARG_NAME} PRIVATE "${${ARG_NAME}_GENERATED_DIR}" "${PROJECT_SOURCE_DIR}/decks/common")
  target_compile_definitions(${ARG_NAME} PRIVATE ${ARG_DEFINES} TESK_DECK_IDS="${ARG_NAME}_ids.h"
                             TESK_DECK_NAMESPACE=${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE zelint)
  target_link_options(${ARG_NAME} PRIVATE -Wl,-z,defs)
  set_target_properties(${ARG_NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/decks/${ARG_NAME}"
    BUILD_RPATH "\$ORIGIN;$<TARGET_FILE_DIR:zelint>"
    INSTALL_RPATH "\$ORIGIN")

  if(ARG_FMU)
    # The FMU's binary is a library of its own: the model, the FMI exports and the runtime
    # (zelint_fmu_runtime), exporting the FMI functions alone and bound to its own symbols, with
    # no RUNPATH but $ORIGIN. The runtime finds its outside modules beside its own file, so the
    # solver wrapper and the HDF5 store go beside the binary in the archive.
    set(binary ${ARG_NAME}_fmu_binary)
    add_library(${binary} SHARED ${ARG_SOURCES} "${${ARG_NAME}_EMBEDDED_SOURCE}"
                "${PROJECT_SOURCE_DIR}/decks/common/deck_exports.cpp")
    add_dependencies(${binary} ${ARG_NAME}_generated)
    target_include_directories(${binary} PRIVATE "${${ARG_NAME}_GENERATED_DIR}" "${PROJECT_SOURCE_DIR}/decks/common")
    target_compile_definitions(${binary} PRIVATE ${ARG_DEFINES} TESK_DECK_IDS="${ARG_NAME}_ids.h"
                               TESK_DECK_NAMESPACE=${ARG_NAME})
    target_link_libraries(${binary} PRIVATE zelint_fmu_runtime)
    set_target_properties(${binary} PROPERTIES
      PREFIX ""
      OUTPUT_NAME ${ARG_NAME}
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/decks/${ARG_NAME}/fmu_binary"
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH "\$ORIGIN"
      LINK_DEPENDS "${ZELINT_FMU_EXPORTS}")

    set(stage "${CMAKE_BINARY_DIR}/decks/${ARG_NAME}/fmu")
    set(fmu "${CMAKE_BINARY_DIR}/decks/${ARG_NAME}/${ARG_NAME}.fmu")
    set(platform "${stage}/binaries/linux64")
    add_custom_command(
      OUTPUT "${fmu}"
      COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${platform}"
      COMMAND ${CMAKE_COMMAND} -E copy "${${ARG_NAME}_GENERATED_DIR}/modelDescription.xml" "${stage}/modelDescription.xml"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:${binary}>" "${platform}/${ARG_NAME}.so"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:zelsdl>" "${platform}/$<TARGET_FILE_NAME:zelsdl>"
      COMMAND ${CMAKE_OBJCOPY} --strip-debug "$<TARGET_FILE:zelhdf>" "${platform}/$<TARGET_FILE_NAME:zelhdf>"
      COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" ${CMAKE_COMMAND} -E tar cf "${fmu}" --format=zip
              modelDescription.xml binaries
      DEPENDS ${binary} zelsdl zelhdf "${${ARG_NAME}_GENERATED_DIR}/modelDescription.xml"
      COMMENT "Packing the FMU ${ARG_NAME}.fmu"
      VERBATIM)
    add_custom_target(${ARG_NAME}_fmu ALL DEPENDS "${fmu}")
    set_target_properties(${ARG_NAME}_fmu PROPERTIES TESK_FMU "${fmu}")
  endif()
endfunction()

# tesk_add_deck_executable(NAME n DECK deck SOURCES sources... [LIBRARIES libraries...])
#   a program that drives the deck library `deck` as a host does: linked to that library and the
#   shared runtime only (never zelint_static, whose second copy of the process-wide stores would
#   not be the ones the deck uses), with the runtime's and the deck's headers on its include
#   path. One deck library per program: the process deck and the deck-file store are
#   process-wide. LIBRARIES adds test or benchmark frameworks.
function(tesk_add_deck_executable)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;DECK" "SOURCES;LIBRARIES")
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  get_target_property(generated ${ARG_DECK}_generated TESK_GENERATED_DIR)
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/decks/common" "${generated}")
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DECK} zelint ${ARG_LIBRARIES})
  set_target_properties(${ARG_NAME} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:${ARG_DECK}>;$<TARGET_FILE_DIR:zelint>")
endfunction()
