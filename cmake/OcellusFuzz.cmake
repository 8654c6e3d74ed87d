# ocellus_fuzz_target(name SOURCES ... LIBS ... CORPUS dir LABELS ...)
# With OCELLUS_FUZZ (clang) a libFuzzer target; otherwise the same entry
# point with a small main that replays the committed corpus. Either way a
# ctest (label "fuzz" besides LABELS) runs the corpus once, so CI never
# fuzzes; the target ocellus_fuzzers builds every fuzz target.
# The sanitizer build (CI does one per run, see .ci/run and
# scripts/fuzz-replay.sh, which links the client libraries of the test build
# through OCELLUS_FUZZ_CLIENT_FROM):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DOCELLUS_FUZZ=ON
#   cmake --build build-fuzz --target ocellus_fuzzers && ctest --test-dir build-fuzz -L fuzz
include_guard(GLOBAL)

set(OCELLUS_SANITIZERS address,undefined)
if(NOT TARGET ocellus_fuzzers)
    add_custom_target(ocellus_fuzzers)
endif()

function(ocellus_fuzz_target name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set(_libs)
    foreach(_l ${A_LIBS})
        if(TARGET ${_l}_prebuilt)
            list(APPEND _libs ${_l}_prebuilt)
        else()
            list(APPEND _libs ${_l})
        endif()
    endforeach()
    target_link_libraries(${name} PRIVATE ${_libs})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    ocellus_warnings(${name})
    if(OCELLUS_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,${OCELLUS_SANITIZERS}
            -fno-sanitize-recover=undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,${OCELLUS_SANITIZERS})
        set(_args -runs=0 ${A_CORPUS})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzzdriver.cpp)
        set(_args ${A_CORPUS})
    endif()
    add_dependencies(ocellus_fuzzers ${name})
    add_test(NAME ${name}_corpus COMMAND ${name} ${_args})
    set_tests_properties(${name}_corpus PROPERTIES
        LABELS "${A_LABELS};fuzz" TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Instruments a library under fuzzing so that libFuzzer sees its coverage.
function(ocellus_fuzz_instrument target)
    if(OCELLUS_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "OCELLUS_FUZZ needs clang (CC=clang CXX=clang++)")
        endif()
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,${OCELLUS_SANITIZERS}
            -fno-sanitize-recover=undefined)
        target_link_options(${target} INTERFACE -fsanitize=${OCELLUS_SANITIZERS})
    endif()
endfunction()
