# Helpers shared by every folder: one static library per folder, tests and
# benchmarks with the same warnings and precompiled headers.

set(OCELLUS_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList>
    <QtCore/QHash> <QtCore/QMap> <QtCore/QByteArray> <QtCore/QDebug>
    <QtCore/QDateTime> <QtCore/QVariant> <memory> <vector> <string>)
set(OCELLUS_PCH_GUI_HEADERS <QtWidgets/QWidget> <QtGui/QPainter>)

function(ocellus_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(ocellus_pch target)
    get_target_property(_libs ${target} LINK_LIBRARIES)
    set(_headers ${OCELLUS_PCH_HEADERS})
    if(_libs MATCHES "Qt6::Widgets|ocellus_widgets|ocellus_app")
        list(APPEND _headers ${OCELLUS_PCH_GUI_HEADERS})
    endif()
    target_precompile_headers(${target} PRIVATE ${_headers})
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
