# Runs the drawing tool into OUT and compares what it writes with the committed picture in RES.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${TOOL} ${OUT}/statement.jpg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the drawing tool failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/statement.jpg ${RES}/statement.jpg
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "res/statement.jpg differs from what tools/ draws now; rebuild the statement_picture target")
endif()
