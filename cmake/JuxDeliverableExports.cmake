# jux_deliverable_exports(<target> OUTPUTS <service|client|admin>)
#
# Gives a deliverable the exports all three share: its report stream with the four report
# exports, built with the outputs that deliverable accepts, and the three selection button
# exports. An executable exports exactly those names of apps/DeliverableExports.dynlist that it
# defines and nothing else: the dynamic list exports them, and a version script made from the same
# list hides what the linker would otherwise export on its own (the standard library's template
# instances that a shared library defines too). No -rdynamic, which would export everything. The
# shared library names the shared ones in its own version script; the crash reporter's name is
# the program's alone (the library looks it up in its host).
set(JUX_EXPORTS_DYNLIST ${CMAKE_CURRENT_LIST_DIR}/../apps/DeliverableExports.dynlist)
get_filename_component(JUX_EXPORTS_DYNLIST ${JUX_EXPORTS_DYNLIST} ABSOLUTE)

function(_jux_executable_version_script out)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                               ${JUX_EXPORTS_DYNLIST})
  file(STRINGS ${JUX_EXPORTS_DYNLIST} lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*;")
  set(text "/* Made from DeliverableExports.dynlist: those names stay global, nothing else. */\n{\n")
  string(APPEND text "  global:\n")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    string(APPEND text "    ${name}\n")
  endforeach()
  string(APPEND text "  local:\n    *;\n};\n")
  set(file ${PROJECT_BINARY_DIR}/apps/ExecutableExports.map)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

function(jux_deliverable_exports target)
  cmake_parse_arguments(ARG "" "OUTPUTS" "" ${ARGN})
  if(NOT ARG_OUTPUTS MATCHES "^(service|client|admin)$")
    message(FATAL_ERROR "jux_deliverable_exports(${target}): OUTPUTS service, client or admin")
  endif()
  target_link_libraries(${target} PRIVATE jux_report_exports_${ARG_OUTPUTS} jux_base_selbuttons)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    _jux_executable_version_script(map)
    target_link_options(${target} PRIVATE -Wl,--dynamic-list=${JUX_EXPORTS_DYNLIST}
                                          -Wl,--version-script=${map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${JUX_EXPORTS_DYNLIST} ${map})
  endif()
endfunction()
