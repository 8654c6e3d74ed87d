# Helpers shared by every folder: one static library per folder, tests and
# benchmarks with the same warnings and precompiled headers.

# One precompiled header serves every target that uses Qt: a single .gch
# instead of one per target saves gigabytes of build folder and minutes of
# compile time. Its compile flags match those of the other targets.
set(OCELLUS_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList>
    <QtCore/QHash> <QtCore/QMap> <QtCore/QByteArray> <QtCore/QDebug>
    <QtCore/QDateTime> <QtCore/QVariant> <QtWidgets/QWidget> <QtGui/QPainter>
    <memory> <vector> <string>)

function(ocellus_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(ocellus_make_pch_target)
    if(OCELLUS_FUZZ)
        return()
    endif()
    file(WRITE ${CMAKE_BINARY_DIR}/ocellus_pch.cpp "// holds the shared precompiled header\n")
    add_library(ocellus_pch STATIC ${CMAKE_BINARY_DIR}/ocellus_pch.cpp)
    # Only the include folders of the GUI modules: their QT_*_LIB macros would
    # make the header unusable for targets that link Qt Core alone.
    target_link_libraries(ocellus_pch PRIVATE Qt6::Core)
    target_include_directories(ocellus_pch PRIVATE
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
    ocellus_warnings(ocellus_pch)
    target_precompile_headers(ocellus_pch PRIVATE ${OCELLUS_PCH_HEADERS})
endfunction()

function(ocellus_pch target)
    # A sanitizer build compiles with flags the shared header was not built
    # with, and clang refuses such a header; it goes without.
    if(OCELLUS_FUZZ)
        return()
    endif()
    get_target_property(_libs ${target} LINK_LIBRARIES)
    if(_libs MATCHES "Qt6::|ocellus_")
        target_precompile_headers(${target} REUSE_FROM ocellus_pch)
    endif()
endfunction()

# Adds every direct sub-folder of DIR that has a CMakeLists.txt.
function(ocellus_add_subdirectories dir)
    file(GLOB _children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
    list(SORT _children)
    foreach(_child ${_children})
        if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endfunction()

# ocellus_library(name SOURCES ... LIBS ...)
function(ocellus_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    ocellus_warnings(${name})
    ocellus_pch(${name})
endfunction()

# ocellus_test(name SOURCES ... LIBS ... LABELS ... [TIMEOUT s])
# The test runs offscreen; the test support main gives it a throw-away HOME.
function(ocellus_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} ocellus_testsupport Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(${name} ocellus_dist)
    ocellus_warnings(${name})
    ocellus_pch(${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name} PROPERTIES
        LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OCELLUS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# ocellus_bench(name SOURCES ... LIBS ...)
function(ocellus_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
    add_dependencies(${name} ocellus_dist)
    ocellus_warnings(${name})
endfunction()
