# Fails when a source file under SRC includes a header of a floor above its own.
# Run as: cmake -DSRC=<src folder> -P check_floors.cmake
#
# Each folder of src/ is a floor, and each folder of src/term/ one of its own (term/line,
# term/keys, term/screens); a file may include headers of its own floor and of the floors
# below it. Floors of one rank stand side by side: neither includes the other.
set(rank_platform 0)
set(rank_door 1)
set(rank_term/line 2)
set(rank_term/keys 3)
set(rank_term/screens 4)
set(rank_league 5)
set(rank_standings 6)
set(rank_game 7)
set(rank_editor 8)
set(rank_shell 9)
set(rank_main 10)

# The floor of a path under src/: its first folder, or under term/ its first two.
function(floor_of path out)
  string(REGEX MATCH "^term/[^/]+/" term_floor "${path}")
  if(term_floor)
    string(REGEX REPLACE "/$" "" floor "${term_floor}")
  else()
    string(REGEX MATCH "^[^/]+" floor "${path}")
  endif()
  set(${out} "${floor}" PARENT_SCOPE)
endfunction()

if(NOT SRC)
  message(FATAL_ERROR "check_floors: SRC is not set")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults 0)
foreach(source ${sources})
  floor_of(${source} floor)
  if(floor STREQUAL source)
    set(floor main)  # main.cpp stands on top of everything
  endif()
  if(NOT DEFINED rank_${floor})
    message(SEND_ERROR "${source}: the folder ${floor} is no floor of the door")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${SRC}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    floor_of(${header} target)
    if(target STREQUAL header OR NOT DEFINED rank_${target})
      continue()  # a header beside the file, or none of the door's floors
    endif()
    if(rank_${target} GREATER rank_${floor} OR
       (rank_${target} EQUAL rank_${floor} AND NOT target STREQUAL floor))
      message(SEND_ERROR "${source} (floor ${floor}) includes ${header} of floor ${target}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) run against the floors")
endif()
list(LENGTH sources count)
message(STATUS "floors hold: ${count} files checked")
