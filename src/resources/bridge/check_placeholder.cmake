# cmake -DMOVIE=<compiled movie> [-DOUTPUT=<file>] -P check_placeholder.cmake
# Fails unless the six bytes "!}id}!" occur exactly once in MOVIE: the host overwrites them with
# the form id, so they must sit in the uncompressed file once. On success MOVIE is copied to
# OUTPUT when one is given.
if(NOT DEFINED MOVIE)
  message(FATAL_ERROR "check_placeholder: MOVIE is not set")
endif()
file(READ "${MOVIE}" hex HEX)
# One "xx " per byte, so a match can only start at a byte boundary.
string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
string(REGEX MATCHALL "21 7d 69 64 7d 21 " found "${bytes}")
list(LENGTH found count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${MOVIE}: the form id placeholder occurs ${count} times, expected exactly once")
endif()
if(DEFINED OUTPUT)
  file(COPY_FILE "${MOVIE}" "${OUTPUT}")
endif()
