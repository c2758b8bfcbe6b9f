# Programs of this tree that drive a sample deck library as a host does (tests and benchmarks).
#
# tesk_add_deck_executable(NAME n DECK deck SOURCES sources... [LIBRARIES libraries...])
#   a program linked to the deck library `deck` and the shared runtime only (never zelint_static,
#   whose second copy of the process-wide stores would not be the ones the deck uses), with the
#   runtime's and the deck's headers and the sample decks' fixture header (tests/support) on its
#   include path. One deck library per program: the process deck and the deck-file store are
#   process-wide. LIBRARIES adds test or benchmark frameworks.
function(tesk_add_deck_executable)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;DECK" "SOURCES;LIBRARIES")
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  get_target_property(generated ${ARG_DECK}_generated TESK_GENERATED_DIR)
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/decks/common"
                             "${PROJECT_SOURCE_DIR}/tests/support" "${generated}")
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DECK} zelint ${ARG_LIBRARIES})
  set_target_properties(${ARG_NAME} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:${ARG_DECK}>;$<TARGET_FILE_DIR:zelint>")
endfunction()
