# Runs one validator on the files given: -DTOOL=name -DARGS=a,b -DFILES=f1,f2
# (commas, since a list would not survive the test's command line).
# A missing tool makes the test skipped, not passed (scripts/test installs it).
string(REPLACE "," ";" ARGS "${ARGS}")
string(REPLACE "," ";" FILES "${FILES}")
find_program(_tool ${TOOL})
if(NOT _tool)
    message(FATAL_ERROR "${TOOL} is not installed: nothing was checked")
endif()
foreach(_file IN LISTS FILES)
    execute_process(COMMAND ${_tool} ${ARGS} ${_file} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    message("${TOOL} ${_file}:\n${_out}")
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${TOOL} rejects ${_file}")
    endif()
endforeach()
