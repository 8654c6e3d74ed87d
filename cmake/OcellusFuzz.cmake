# ocellus_fuzz_target(name SOURCES ... LIBS ... CORPUS dir LABELS ...)
# With OCELLUS_FUZZ (clang) a libFuzzer target; otherwise the same entry
# point with a small main that replays the committed corpus. Either way a
# ctest runs the corpus once, so CI never fuzzes.
include_guard(GLOBAL)

function(ocellus_fuzz_target name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    ocellus_warnings(${name})
    if(OCELLUS_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
        set(_args -runs=0 ${A_CORPUS})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzzdriver.cpp)
        set(_args ${A_CORPUS})
    endif()
    add_test(NAME ${name}_corpus COMMAND ${name} ${_args})
    set_tests_properties(${name}_corpus PROPERTIES
        LABELS "${A_LABELS}" TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Instruments a library under fuzzing so that libFuzzer sees its coverage.
function(ocellus_fuzz_instrument target)
    if(OCELLUS_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "OCELLUS_FUZZ needs clang (CC=clang CXX=clang++)")
        endif()
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address)
        target_link_options(${target} INTERFACE -fsanitize=address)
    endif()
endfunction()
