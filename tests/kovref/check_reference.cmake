# Fails when the committed reference differs from what kovref prints now.
# -DKOVREF=<kovref> -DREFERENCE=<docs/movie-reference.md> -DGENERATED=<where to write kovref's output>
execute_process(COMMAND ${KOVREF} OUTPUT_FILE ${GENERATED} ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kovref failed (${status}):\n${errors}")
endif()
file(READ ${GENERATED} generated)
file(READ ${REFERENCE} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${REFERENCE} is not what kovref prints now (see: diff -u ${REFERENCE} ${GENERATED}).\n"
                      "Regenerate it with:\n  ${KOVREF} > ${REFERENCE}")
endif()
