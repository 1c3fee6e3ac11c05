# Builds the Debian package of a build folder and checks it as a user's apt
# and Debian's tools would: -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DOUT=dir
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G DEB -B ${OUT} RESULT_VARIABLE _result
                OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${_out}")
endif()
file(GLOB _debs ${OUT}/*.deb)
list(LENGTH _debs _count)
if(NOT _count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUT}, found: ${_debs}")
endif()

# Dependencies come from the binaries (Qt Network for the OpenRGB server), the font is only recommended.
foreach(_field_want Depends:libqt6widgets6 Depends:libqt6network6 Depends:libhidapi-hidraw0 Recommends:fonts-noto-cjk)
    string(REPLACE ":" ";" _pair ${_field_want})
    list(GET _pair 0 _field)
    list(GET _pair 1 _want)
    execute_process(COMMAND dpkg-deb -f ${_debs} ${_field} OUTPUT_VARIABLE _value OUTPUT_STRIP_TRAILING_WHITESPACE)
    message("${_field}: ${_value}")
    if(NOT _value MATCHES "(^|[ ,])${_want}([ ,(]|$)")
        message(FATAL_ERROR "${_field} does not name ${_want}")
    endif()
endforeach()

find_program(_lintian lintian)
if(NOT _lintian)
    message(FATAL_ERROR "lintian is not installed: nothing was checked")
endif()
execute_process(COMMAND ${_lintian} --fail-on error ${_debs} RESULT_VARIABLE _result
                OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
message("lintian:\n${_out}")
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "lintian reports errors")
endif()
