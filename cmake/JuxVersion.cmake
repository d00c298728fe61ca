# Embeds a file version (four 16-bit numbers) into a binary, in an ELF section of its own that
# GetFileVersionNumbers reads back from the file.
#
#   jux_embed_file_version(<target> [VERSION a.b.c.d])
#
# Without VERSION the project version is used; missing components count as 0.
set(_JUX_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/fileversion.c.in)

function(jux_embed_file_version target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(GET parts 0 JUX_V1)
  list(GET parts 1 JUX_V2)
  list(GET parts 2 JUX_V3)
  list(GET parts 3 JUX_V4)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_fileversion.c)
  configure_file(${_JUX_VERSION_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# Tells a test the project version it is to find in a binary: PROJECT_VERSION_MAJOR, _MINOR,
# _PATCH and _TWEAK as compile definitions; missing components count as 0, as above.
#
#   jux_define_project_version(<target>)
function(jux_define_project_version target)
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(value ${PROJECT_VERSION_${part}})
    if(value STREQUAL "")
      set(value 0)
    endif()
    target_compile_definitions(${target} PRIVATE PROJECT_VERSION_${part}=${value})
  endforeach()
endfunction()
