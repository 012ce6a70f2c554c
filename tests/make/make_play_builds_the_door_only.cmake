# make play builds the door, the message tools and the data, nothing else; make test builds
# everything. Reads what make would run (make -n), so nothing is built here.
# -DSRC=<source dir> -DPROBE=<a build directory name that is never created>
set(play_targets pip-rush slb-compile slb-list door-data)

function(build_lines goal out)
  execute_process(COMMAND make -n -C ${SRC} ${goal} BUILD=${PROBE}
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make -n ${goal} failed (${rc})")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "^cmake --build ")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

build_lines(play play)
list(LENGTH play count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "make play should build once, builds ${count} times: ${play}")
endif()
if(NOT play MATCHES "--target (.*)$")
  message(FATAL_ERROR "make play builds every target: ${play}")
endif()
string(REGEX REPLACE " +" ";" built "${CMAKE_MATCH_1}")
list(SORT built)
list(SORT play_targets)
if(NOT built STREQUAL play_targets)
  message(FATAL_ERROR "make play builds \"${built}\", not \"${play_targets}\"")
endif()

build_lines(test tested)
if(tested STREQUAL "" OR tested MATCHES "--target")
  message(FATAL_ERROR "make test should build every target: ${tested}")
endif()
message(STATUS "make play builds ${built}")
