# The layers of the tree, bottom up. A target may link targets of a lower rank and targets of its
# own folder entry, nothing else, and a file may include files of a lower rank and of its own
# folder entry, nothing else (cmake/JuxLayerIncludes.cmake reads the includes): so the platform
# layer, the framework, the protocol, the client and the service, the controls, the views and the
# programs stay a straight line, and the service cannot reach into the client's socket code. A
# folder's entry is the longest of the entries below that it lies in (controls/popup is in
# "controls", controls/search in "controls/search"). A folder of ours without a rank fails the
# check: give a new folder its place here.
# The top folders stand in the order of their ranks, each on the ones before it (client/ and
# service/ side by side on protocol/), so a folder's place in the tree says its rank: nothing
# includes or links a folder that the tree shows above its own.
# - platform/: the error sink (platform/sink) at the bottom, as every layer reports through it.
# - base/: above the core, the QtCore-only units: the report stream (base/stream) and the selection
#   buttons (base/selbuttons), which all three deliverables export, and the formula parser
#   (base/parser), of which the client library makes its own; the widget layer (base/ui) on top.
# - protocol/: the wire codec (protocol/wire) and the host and port (protocol/hostconfig), which
#   the client and the service both stand on; two entries, so the Qt-free codec includes nothing
#   of the host configuration.
# - client/: the library's public header (client/include) ranks with the protocol, below the
#   socket code and the library's state that include it; the service ranks with the socket code.
# - controls/: the object tree (controls/objtree) and the search bar that searches it
#   (controls/search) need nothing above the framework and sit below the other controls, whose
#   attribute window carries a search bar.
# - views/: the report panel and the printer setup, on the controls.
# The benchmarks rank above the tests: the long random runs and the admin window's benchmark stand
# on the tests' harnesses.
#
# What the check leaves alone, on purpose:
# - targets of the top folder (jux_options, the shared options: rank 0) and imported targets;
# - includes that reach no file of the tree (the C++ library, Qt, generated ui_ and moc files);
# - the error sink's link-time seam. platform/sink declares ShowMessagePChar and ReportException
#   and calls them; their definitions come from whichever sink object the deliverable links
#   (base/core/sink_msgbox in the admin program, the client library and the benchmarks,
#   service/sink_logfile in the service, tests/support/sink_capture in the tests; the tool
#   juxLanHosts and a test's helper program define their own). So the lowest layer calls code
#   above it, but only through a symbol the linker resolves: no link of platform/sink names a sink
#   object, and a sink object's include of platform/sink/ErrorSink.h runs downwards like
#   everyone's (platform/sink ranks lowest). A deliverable picks its sink by linking it, an
#   ordinary downward link. The seam is about definitions: a second definition, or none, is the
#   linker's error, not this check's.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.21)  # the build's run of the include scan (at the end)
endif()

set(JUX_LAYER_RANKS
  "platform/sink=10"
  "platform=20"
  "base/core=30"
  "base/stream=35"
  "base/selbuttons=35"
  "base/parser=36"
  "base/ui=40"
  "protocol/wire=50"
  "protocol/hostconfig=50"
  "client/include=50"
  "client/socket=60"
  "service=60"
  "client/lib=70"
  "controls/objtree=76"
  "controls/search=78"
  "controls=80"
  "views=82"
  "admin=85"
  "apps=90"
  "examples=95"
  "tests=100"
  "bench=110")

# The folder entry of <folder> (relative to the root) and its rank: the longest entry that is a
# prefix of the folder. The top folder (shared options) gets rank 0 and entry ""; a folder without
# an entry gets rank -1 and itself as entry.
function(_jux_rank_of_folder folder out_entry out_rank)
  set(entry "")
  set(rank 0)
  if(NOT folder STREQUAL "")
    set(rank -1)
    set(best -1)
    foreach(item IN LISTS JUX_LAYER_RANKS)
      string(REPLACE "=" ";" pair "${item}")
      list(GET pair 0 prefix)
      list(GET pair 1 value)
      string(LENGTH "${prefix}" len)
      if((folder STREQUAL prefix OR folder MATCHES "^${prefix}/") AND len GREATER best)
        set(best ${len})
        set(entry "${prefix}")
        set(rank ${value})
      endif()
    endforeach()
    if(rank EQUAL -1)
      set(entry "${folder}")
    endif()
  endif()
  set(${out_entry} "${entry}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

# The same, remembered for the whole run (both checks ask for the same folders again and again).
function(_jux_rank_of folder out_entry out_rank)
  get_property(known GLOBAL PROPERTY "_JUX_RANK_OF:${folder}" SET)
  if(NOT known)
    _jux_rank_of_folder("${folder}" entry rank)
    set_property(GLOBAL PROPERTY "_JUX_RANK_OF:${folder}" "${rank}=${entry}")
  endif()
  get_property(pair GLOBAL PROPERTY "_JUX_RANK_OF:${folder}")
  string(REGEX MATCH "^(-?[0-9]+)=(.*)$" pair "${pair}")
  set(${out_rank} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${out_entry} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# The folder entry of a target and its rank, by the folder's: the JUX_FOLDER property where a
# target sets one, else its source folder below Root.
function(_jux_layer_of target root out_entry out_rank)
  get_target_property(folder ${target} JUX_FOLDER)
  if(NOT folder)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${root}" "${dir}")
  endif()
  _jux_rank_of("${folder}" entry rank)
  set(${out_entry} "${entry}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

function(_jux_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _jux_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every link of a target below <root> that runs upwards or sideways, and every such target whose
# folder has no rank, one "\n  ..." each; "" when there is none.
function(_jux_link_problems root out)
  _jux_targets_below("${root}" targets)
  set(problems "")
  foreach(target IN LISTS targets)
    _jux_layer_of(${target} "${root}" entry rank)
    if(rank EQUAL -1)
      string(APPEND problems "\n  ${target}: folder ${entry} has no rank in JUX_LAYER_RANKS")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
      list(APPEND links ${direct} ${sources})
    endif()
    get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
    list(APPEND links ${iface})
    # $<LINK_ONLY:x> (private links of static libraries) and $<TARGET_OBJECTS:x> name targets
    list(TRANSFORM links REPLACE "^\\$<(LINK_ONLY|TARGET_OBJECTS):([^>]+)>$" "\\2")
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      if(NOT TARGET "${link}" OR link MATCHES "::")
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      _jux_layer_of(${link} "${root}" link_entry link_rank)
      if(link_entry STREQUAL entry OR link_rank EQUAL 0)
        continue()
      endif()
      if(NOT link_rank LESS rank)
        string(APPEND problems
               "\n  ${target} (${entry}, rank ${rank}) links upwards to ${link} (${link_entry}, rank ${link_rank})")
      endif()
    endforeach()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()

set(_JUX_LAYERS_FILE "${CMAKE_CURRENT_LIST_FILE}")
include("${CMAKE_CURRENT_LIST_DIR}/JuxLayerIncludes.cmake")

# jux_check_layers(ROOT <dir> [FILES <dir>]): checks every target defined below ROOT and every
# include of the sources and headers below FILES (ROOT unless given); a fatal error lists every
# link and every include that runs upwards or sideways, and every folder without a rank. The
# configure step checks it all; the build (target jux_include_check) reads the includes again
# whenever one of the files the last reading saw changed, or a file was added beside them and
# included, so an edit after the configure step cannot slip an include past the check.
function(jux_check_layers)
  cmake_parse_arguments(ARG "" "ROOT;FILES" "" ${ARGN})
  if(NOT ARG_FILES)
    set(ARG_FILES "${ARG_ROOT}")
  endif()
  _jux_link_problems("${ARG_ROOT}" links)
  _jux_scanned_files("${ARG_FILES}" files)
  _jux_include_problems("${ARG_FILES}" "${files}" includes)
  if(NOT "${links}${includes}" STREQUAL "")
    message(FATAL_ERROR "Layer check failed:${links}${includes}")
  endif()
  set(stamp "${CMAKE_BINARY_DIR}/jux_include_check.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DJUX_LAYERS_ROOT=${ARG_FILES}" "-DJUX_LAYERS_STAMP=${stamp}" -P
            "${_JUX_LAYERS_FILE}"
    DEPENDS "${_JUX_LAYERS_FILE}" "${_JUX_LAYER_INCLUDES_FILE}"
    DEPFILE "${stamp}.d"
    COMMENT "Layer check of the includes"
    VERBATIM)
  add_custom_target(jux_include_check ALL DEPENDS "${stamp}")
endfunction()

# The build's run of the include scan: cmake -DJUX_LAYERS_ROOT=<dir> -DJUX_LAYERS_STAMP=<file>
# -P JuxLayers.cmake. It reads the files as they are now (a file added since the configure step
# too) and, when every include is right, names them all in <file>.d, so that the build runs it
# again when any of them changes, and touches <file>.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED JUX_LAYERS_STAMP)
  _jux_scanned_files("${JUX_LAYERS_ROOT}" files)
  _jux_include_problems("${JUX_LAYERS_ROOT}" "${files}" problems)
  if(NOT problems STREQUAL "")
    message(FATAL_ERROR "Layer check failed:${problems}")
  endif()
  list(TRANSFORM files REPLACE " " "\\\\ ")
  list(JOIN files " \\\n  " depends)
  file(WRITE "${JUX_LAYERS_STAMP}.d" "${JUX_LAYERS_STAMP}: \\\n  ${depends}\n")
  file(TOUCH "${JUX_LAYERS_STAMP}")
endif()
