# Tables generated at build time from outside data.
#
# The Unicode case table (contents of version 11.0.0) is made by tools/gen_case_table.cpp from
# the character database in ZELINT_UNICODE_DIR, which may be a newer version.

add_executable(gen_case_table ${PROJECT_SOURCE_DIR}/tools/gen_case_table.cpp)

set(_case_table_source "${PROJECT_BINARY_DIR}/generated/core/TKI_caseTableData.cpp")
add_custom_command(
  OUTPUT "${_case_table_source}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/generated/core"
  COMMAND gen_case_table "${ZELINT_UNICODE_DIR}/UnicodeData.txt" "${ZELINT_UNICODE_DIR}/DerivedAge.txt"
          "${_case_table_source}"
  DEPENDS gen_case_table "${ZELINT_UNICODE_DIR}/UnicodeData.txt" "${ZELINT_UNICODE_DIR}/DerivedAge.txt"
  COMMENT "Generating the Unicode case table"
  VERBATIM)

list(APPEND ZELINT_GENERATED_SOURCES "${_case_table_source}")
