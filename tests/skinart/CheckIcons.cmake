# The committed scalable icon is exactly what skingen draws:
# -DSKINGEN=... -DOUT=scratch dir -DSHIPPED=resources/icons -DNAME=app id
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SKINGEN} --icons ${OUT} RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "skingen --icons failed")
endif()
set(_svg hicolor/scalable/apps/${NAME}.svg)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${_svg} ${SHIPPED}/${_svg} RESULT_VARIABLE _differs)
if(_differs)
    message(FATAL_ERROR "${SHIPPED}/${_svg} differs from the generator's; run skingen --icons resources/icons")
endif()
