# The build reads the includes again, without a new configure step: configures the fixture's clean
# tree and builds it; then, as edits after the configure step would, adds a header to a folder and
# includes it from a file there (the build checks and passes), and gives the new header an upward
# include: the next build must fail and name it.
# cmake -DFIXTURE=<dir> -DWORK=<dir> -DMODULE=<JuxLayers.cmake> -DGENERATOR=<name> -P <this>
cmake_minimum_required(VERSION 3.21)

function(run expect_ok what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${what} passed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
run(TRUE "configuring the clean tree" ${CMAKE_COMMAND} -E env --unset=CMAKE_GENERATOR
    ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR} -DJUX_LAYERS_MODULE=${MODULE})
run(TRUE "building the clean tree" ${CMAKE_COMMAND} --build ${WORK})

file(WRITE ${tree}/base/core/Later.h "#pragma once\n#include \"platform/sink/Sink.h\"\n")
file(APPEND ${tree}/base/core/Core.cpp "#include \"base/core/Later.h\"\n")
run(TRUE "building with a new header" ${CMAKE_COMMAND} --build ${WORK})
if(NOT output MATCHES "Layer check of the includes")
  message(FATAL_ERROR "an edited file did not make the build check the includes:\n${output}")
endif()

file(APPEND ${tree}/base/core/Later.h "#include \"base/ui/Widget.h\"\n")
run(FALSE "building after an upward include in the new header" ${CMAKE_COMMAND} --build ${WORK})
set(expect "base/core/Later.h:3 \\(base/core, rank 30\\) includes upwards base/ui/Widget.h")
if(NOT output MATCHES "${expect}")
  message(FATAL_ERROR "the failed build does not name the include:\n${output}")
endif()
