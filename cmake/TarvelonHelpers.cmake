# Shared build settings for every target of the project.

# Warnings (errors when TARVELON_WERROR) and sanitizers for one target.
function(tarvelon_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Woverloaded-virtual)
    if(TARVELON_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # g++ 12 at -O2 and above reports -Wrestrict inside libstdc++'s own string
    # code (a known false positive); it says nothing about ours.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# Every subdirectory of DIR that has a CMakeLists.txt, in name order, so that
# each area owns its own folder under tests/, bench/, fuzz/ and tools/.
function(tarvelon_add_subdirectories dir)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
    list(SORT _children)
    foreach(_child IN LISTS _children)
        if(IS_DIRECTORY ${dir}/${_child} AND EXISTS ${dir}/${_child}/CMakeLists.txt)
            add_subdirectory(${dir}/${_child})
        endif()
    endforeach()
endfunction()

# A GoogleTest executable registered with CTest. Tests run in their own
# temporary HOME and XDG folders (see tests/run-isolated) and never touch the
# user's own.
#   tarvelon_add_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [RUN_SERIAL])
function(tarvelon_add_gtest)
    cmake_parse_arguments(T "RUN_SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    tarvelon_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tarvelon_test_support GTest::gtest GTest::gmock
                                            GTest::gtest_main)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${T_NAME} PRIVATE TARVELON_PROGRAM_DIR="${TARVELON_PROGRAM_DIR}"
                                                 TARVELON_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    # Labels are set on the discovered tests from a file of their own: a list
    # inside PROPERTIES loses its escaping on the way through the discovery
    # script, and "e2e;install" would end up as the label e2e and a property
    # named install.
    if(T_LABELS)
        set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
        file(WRITE ${_labels_file}
             "if(${T_NAME}_TESTS)\n"
             "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS [==[${T_LABELS}]==])\n"
             "endif()\n")
    endif()
    set(_serial_property)
    if(T_RUN_SERIAL)
        set(_serial_property RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT} ${_serial_property}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(T_LABELS)
        # After the discovered tests' own file, which names them in ${T_NAME}_TESTS.
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
    endif()
endfunction()

# A libFuzzer target (fuzz preset, clang).
#   tarvelon_add_fuzzer(NAME name SOURCES ... LIBS ...)
function(tarvelon_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    tarvelon_target_defaults(${F_NAME})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()

if(TARVELON_SANITIZE)
    string(REPLACE ";" "," _san "${TARVELON_SANITIZE}")
    add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_san})
endif()
