# The layers of the tree, bottom up. A target may link targets of a lower rank and targets of its
# own folder, nothing else: so the error sink, the platform layer, the framework, the client and
# the service, and the programs stay a straight line, and the service cannot reach into the
# client's socket code. A folder of ours without a rank fails the check: give a new folder its
# place here. The report stream (views/stream) and the selection buttons (views/selbuttons) sit
# below the service and the client library because all three deliverables export them; the formula
# parser (views/parser) sits below the client library, which makes a parser of its own; the report
# panel and the rest of views/ sit on top.
# The search bar (views/search) and the object tree it searches (views/objtree) need nothing above
# the framework and sit below the data-entry controls, whose attribute window carries a search bar.
set(JUX_LAYER_RANKS
  "base/sink=10"
  "platform=20"
  "base/core=30"
  "views/stream=35"
  "views/selbuttons=35"
  "views/parser=36"
  "base/ui=40"
  "client/protocol=50"
  "client/hostconfig=50"
  "client/socket=60"
  "client/lib=70"
  "service=60"
  "views/objtree=76"
  "views/search=78"
  "controls=80"
  "views=82"
  "admin=85"
  "apps=90"
  "bench=100"
  "tests=100")

# The folder entry of a target and its rank: the longest entry that is a prefix of the target's
# folder (the JUX_FOLDER property where a target sets one, else its source folder below Root).
# Targets of the top folder (shared options) get rank 0 and entry "".
function(_jux_layer_of target root out_entry out_rank)
  get_target_property(folder ${target} JUX_FOLDER)
  if(NOT folder)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${root}" "${dir}")
  endif()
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

function(_jux_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _jux_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# jux_check_layers(ROOT <dir>): checks every target defined below ROOT; a fatal error lists every
# link that runs upwards or sideways, and every folder without a rank.
function(jux_check_layers)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  _jux_targets_below("${ARG_ROOT}" targets)
  set(problems "")
  foreach(target IN LISTS targets)
    _jux_layer_of(${target} "${ARG_ROOT}" entry rank)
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
      _jux_layer_of(${link} "${ARG_ROOT}" link_entry link_rank)
      if(link_entry STREQUAL entry OR link_rank EQUAL 0)
        continue()
      endif()
      if(NOT link_rank LESS rank)
        string(APPEND problems
               "\n  ${target} (${entry}, rank ${rank}) links upwards to ${link} (${link_entry}, rank ${link_rank})")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Layer check failed:${problems}")
  endif()
endfunction()
