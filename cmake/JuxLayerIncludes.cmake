# The include half of the layer check (cmake/JuxLayers.cmake holds the ranks and the rule). Every
# target has the repository root as include folder, so the links alone do not show an upward
# include of inline code: the scan reads the includes of every source and header (.h, .cpp, .c)
# of the folders that have a rank and judges each one by the rule the links follow.
#
# An include counts when it names a file of the tree, found the way the compiler finds it: a
# quoted path next to the including file first, then below the root; an angle-bracket path below
# the root only (the root is an include folder of every target, so <base/...> reaches our files
# too). Anything else (the C++ library, Qt, the ui_/moc_ files the build generates) is not ours.
# Only a line that starts with "#include" counts: a line comment hides it; an include written on a
# line of its own inside a block comment or an #if 0 is still read (the scan errs towards a report).

# "#include" at the start of a line, then "path" or <path> (without ; [ ], which CMake lists
# cannot carry and no file of ours has in its name).
set(_JUX_LAYER_INCLUDES_FILE "${CMAKE_CURRENT_LIST_FILE}")
set(_JUX_INCLUDE_LINE "(^|\n)[ \t]*#[ \t]*include[ \t]*([\"<])([^]\"<>\n;[]*)[\">]")

# The sources and headers the scan reads: those of every folder with a rank, sorted.
function(_jux_scanned_files root out)
  set(globs "")
  foreach(item IN LISTS JUX_LAYER_RANKS)
    string(REGEX REPLACE "=.*$" "" prefix "${item}")
    list(APPEND globs "${root}/${prefix}/*.h" "${root}/${prefix}/*.cpp" "${root}/${prefix}/*.c")
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${globs})
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# What is wrong with `#include <delim><path>` in a file of folder <dir> (folder entry <entry>, rank
# <rank>): "" when nothing, else the text after the include's place. The file it reaches is found
# as the compiler finds it; then the rule of the links: the own folder entry, the top folder (rank
# 0) and any lower rank are fine, the same rank in another entry is sideways.
function(_jux_include_verdict root dir entry rank delim path out)
  set(${out} "" PARENT_SCOPE)
  if(delim STREQUAL "\"" AND EXISTS "${root}/${dir}/${path}")
    set(found "${root}/${dir}/${path}")
  elseif(EXISTS "${root}/${path}")
    set(found "${root}/${path}")
  else()
    return()
  endif()
  if(IS_DIRECTORY "${found}")
    return()
  endif()
  get_filename_component(found "${found}" ABSOLUTE)
  file(RELATIVE_PATH target "${root}" "${found}")
  get_filename_component(target_dir "${target}" DIRECTORY)
  if(target_dir STREQUAL dir OR target MATCHES "^\\.\\./")
    return()
  endif()
  _jux_rank_of("${target_dir}" target_entry target_rank)
  set(from "(${entry}, rank ${rank}) includes")
  if(target_rank EQUAL -1)
    set(${out} "${from} ${target}: folder ${target_dir} has no rank in JUX_LAYER_RANKS"
        PARENT_SCOPE)
  elseif(target_entry STREQUAL entry OR target_rank EQUAL 0 OR target_rank LESS rank)
    return()
  elseif(target_rank EQUAL rank)
    set(${out} "${from} sideways ${target} (${target_entry}, rank ${target_rank})" PARENT_SCOPE)
  else()
    set(${out} "${from} upwards ${target} (${target_entry}, rank ${target_rank})" PARENT_SCOPE)
  endif()
endfunction()

# Every wrong include of <content> (file <rel> in <dir>) as "\n  <rel>:<line> <verdict>": walks
# the includes in order and counts the lines before each.
function(_jux_wrong_includes root rel dir entry rank content out)
  set(problems "")
  set(rest "${content}")
  set(line 1)
  string(REGEX MATCH "${_JUX_INCLUDE_LINE}" match "${rest}")
  while(NOT match STREQUAL "")
    set(delim "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_3}")
    # the leftmost match: no earlier copy of its text can exist (it would have matched first)
    string(FIND "${rest}" "${match}" pos)
    string(LENGTH "${match}" len)
    math(EXPR end "${pos} + ${len}")
    string(SUBSTRING "${rest}" 0 ${end} before)
    string(SUBSTRING "${rest}" ${end} -1 rest)
    string(REGEX REPLACE "[^\n]+" "" newlines "${before}")
    string(LENGTH "${newlines}" count)
    math(EXPR line "${line} + ${count}")
    _jux_include_verdict("${root}" "${dir}" "${entry}" "${rank}" "${delim}" "${path}" verdict)
    if(NOT verdict STREQUAL "")
      string(APPEND problems "\n  ${rel}:${line} ${verdict}")
    endif()
    string(REGEX MATCH "${_JUX_INCLUDE_LINE}" match "${rest}")
  endwhile()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()

# Every wrong include of <files> below <root>, one "\n  <file>:<line> ..." each; "" when there is
# none.
function(_jux_include_problems root files out)
  set(problems "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${file}")
    get_filename_component(dir "${rel}" DIRECTORY)
    _jux_rank_of("${dir}" entry rank)
    file(READ "${file}" content)
    # the quick pass: the lines are counted only in a file with a wrong include
    string(REGEX MATCHALL "${_JUX_INCLUDE_LINE}" lines "${content}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${_JUX_INCLUDE_LINE}" line "${line}")
      if(CMAKE_MATCH_2 STREQUAL "<" AND NOT EXISTS "${root}/${CMAKE_MATCH_3}")
        continue()  # the C++ library, Qt: most of the includes, passed over without a call
      endif()
      _jux_include_verdict("${root}" "${dir}" "${entry}" "${rank}" "${CMAKE_MATCH_2}"
                           "${CMAKE_MATCH_3}" verdict)
      if(NOT verdict STREQUAL "")
        _jux_wrong_includes("${root}" "${rel}" "${dir}" "${entry}" "${rank}" "${content}" found)
        string(APPEND problems "${found}")
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()
