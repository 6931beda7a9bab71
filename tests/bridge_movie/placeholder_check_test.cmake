# The build's check of the form id placeholder, on movies compiled by kovas: it passes only
# when the six bytes occur exactly once in the file as written.
# cmake -DKOVAS=<kovas> -DCHECK=<check_placeholder.cmake> -DWORK=<folder> -P this file
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
# Each case: name | script of the movie | how kovas writes it | expected result.
set(cases
  "once|var id = \"!}id}!\"|uncompressed|pass"
  "none|var id = \"000000\"|uncompressed|fail"
  "twice in two constants|var a = \"!}id}!\"\nvar b = \"x!}id}!\"|uncompressed|fail"
  "once, compressed movie|var id = \"!}id}!\"|compressed|fail")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 writing)
  list(GET fields 3 expected)
  string(MAKE_C_IDENTIFIER "${name}" stem)
  file(WRITE "${WORK}/${stem}.as" "${source}\n")
  set(compress "")
  if(writing STREQUAL "uncompressed")
    set(compress --uncompressed)
  endif()
  execute_process(COMMAND "${KOVAS}" "${WORK}/${stem}.as" -o "${WORK}/${stem}.swf" ${compress}
                  RESULT_VARIABLE compiled)
  if(NOT compiled EQUAL 0)
    list(APPEND failures "${name}: kovas failed (${compiled})")
    continue()
  endif()
  file(REMOVE "${WORK}/${stem}.checked")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DMOVIE=${WORK}/${stem}.swf -DOUTPUT=${WORK}/${stem}.checked
                          -P "${CHECK}"
                  RESULT_VARIABLE checked OUTPUT_QUIET ERROR_VARIABLE message)
  if(checked EQUAL 0)
    set(result pass)
  else()
    set(result fail)
  endif()
  if(NOT result STREQUAL expected)
    list(APPEND failures "${name}: check gave ${result}, expected ${expected} ${message}")
  elseif(result STREQUAL "pass" AND NOT EXISTS "${WORK}/${stem}.checked")
    list(APPEND failures "${name}: check passed but wrote no output")
  elseif(result STREQUAL "fail" AND EXISTS "${WORK}/${stem}.checked")
    list(APPEND failures "${name}: check failed but wrote the output")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
