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

# Test programs' sources read QtTest and the widgets they press on top of
# that: a second header, built once for every test program that links the
# widgets, the network module and QtTest (their QT_*_LIB macros select what
# QtTest declares, so a program without them takes the shared header).
set(OCELLUS_TEST_PCH_HEADERS ${OCELLUS_PCH_HEADERS}
    <QtTest/QTest> <QtTest/QSignalSpy> <QtWidgets/QApplication> <QtWidgets/QPushButton>
    <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtCore/QTemporaryDir> <QtCore/QDir>
    <QtCore/QFile> <QtCore/QJsonArray> <QtCore/QTimer> <cstring> <functional>
    # QTRY_* waits for its state however long a loaded machine takes, up to
    # a guard that only a hang reaches.
    ${PROJECT_SOURCE_DIR}/tests/support/trywaits.h)

function(ocellus_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(OCELLUS_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# NAME holds the shared header, compiled with the flags of the folder that
# calls this, and becomes the header that folder's targets and those below
# it reuse (OCELLUS_SHARED_PCH): ocellus_pch for the client,
# ocellus_testlibpch for tests/, whose code compiles without the optimiser
# (GCC takes a header only with the optimisation it was built with).
function(ocellus_make_pch_target name)
    set(OCELLUS_SHARED_PCH ${name} PARENT_SCOPE)
    if(OCELLUS_FUZZ)
        return()
    endif()
    # Written only when its text changes: a new time stamp on every configure
    # would rebuild the header and everything that uses it.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}.cpp
        CONTENT "// holds the shared precompiled header\n")
    add_library(${name} STATIC ${CMAKE_BINARY_DIR}/${name}.cpp)
    # Only the include folders of the GUI modules: their QT_*_LIB macros would
    # make the header unusable for targets that link Qt Core alone.
    target_link_libraries(${name} PRIVATE Qt6::Core)
    target_include_directories(${name} PRIVATE
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
    ocellus_warnings(${name})
    target_precompile_headers(${name} PRIVATE ${OCELLUS_PCH_HEADERS})
endfunction()

# The test header, made by tests/. QtTest's macros name the folder of the
# program being compiled (QT_TESTCASE_BUILDDIR, for QFINDTESTDATA, which no
# test uses); a header valid for every folder needs them gone, here and in
# every program that uses it.
set(OCELLUS_TEST_UNDEFINES -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
function(ocellus_make_test_pch_target)
    if(OCELLUS_FUZZ)
        return()
    endif()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ocellus_testpch.cpp
        CONTENT "// holds the test programs' precompiled header\n")
    add_library(ocellus_testpch STATIC ${CMAKE_BINARY_DIR}/ocellus_testpch.cpp)
    target_link_libraries(ocellus_testpch PRIVATE Qt6::Widgets Qt6::Network Qt6::Test)
    target_compile_options(ocellus_testpch PRIVATE ${OCELLUS_TEST_UNDEFINES})
    ocellus_warnings(ocellus_testpch)
    target_precompile_headers(ocellus_testpch PRIVATE ${OCELLUS_TEST_PCH_HEADERS})
endfunction()

# Every target TARGET links, directly or through others.
function(ocellus_link_closure target out)
    set(_todo ${target})
    set(_seen)
    while(_todo)
        list(POP_FRONT _todo _t)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
        if(_t IN_LIST _seen OR NOT TARGET ${_t})
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_aliased ${_t} ALIASED_TARGET)
        if(_aliased)
            list(APPEND _todo ${_aliased})
            continue()
        endif()
        get_target_property(_type ${_t} TYPE)
        set(_props INTERFACE_LINK_LIBRARIES)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_imported ${_t} IMPORTED)
            if(NOT _imported)
                list(APPEND _props LINK_LIBRARIES)
            endif()
        endif()
        foreach(_p ${_props})
            get_target_property(_links ${_t} ${_p})
            if(_links)
                list(APPEND _todo ${_links})
            endif()
        endforeach()
    endwhile()
    set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# A test program takes the test header when it links what the header was
# built with; it runs once the folder has named all of the program's links.
function(ocellus_test_pch program)
    ocellus_link_closure(${program} _links)
    if(TARGET ocellus_testpch AND "Qt6::Widgets" IN_LIST _links AND "Qt6::Network" IN_LIST _links
            AND "Qt6::Test" IN_LIST _links)
        target_compile_options(${program} PRIVATE ${OCELLUS_TEST_UNDEFINES})
        target_precompile_headers(${program} REUSE_FROM ocellus_testpch)
    else()
        ocellus_pch(${program})
    endif()
endfunction()

# With OCELLUS_UNITY, a library of src/, platform/, tests/ or tools/
# compiles its sources in batches: the headers they share are read once per
# batch.
# scripts/unity-groups.py keeps apart the sources whose file-scope names
# could clash. It runs once for the whole tree, when the tree is read (a
# run per target was most of the time a configure took).
function(ocellus_unity target)
    if(NOT OCELLUS_UNITY OR NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/(src|platform|tests|tools)/")
        return()
    endif()
    get_target_property(_sources ${target} SOURCES)
    set(_lines "")
    foreach(_s ${_sources})
        if(_s MATCHES "\\.cpp$")
            get_filename_component(_p ${_s} ABSOLUTE)
            string(APPEND _lines "${target}\t${_p}\n")
        endif()
    endforeach()
    get_property(_pending GLOBAL PROPERTY OCELLUS_UNITY_SOURCES SET)
    if(NOT _pending)
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ocellus_unity_batches)
    endif()
    set_property(GLOBAL APPEND_STRING PROPERTY OCELLUS_UNITY_SOURCES "${_lines}")
endfunction()

function(ocellus_unity_batches)
    get_property(_all GLOBAL PROPERTY OCELLUS_UNITY_SOURCES)
    set(_list ${PROJECT_BINARY_DIR}/unity-sources.txt)
    file(WRITE ${_list} "${_all}")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity-groups.py
        ${OCELLUS_UNITY_BATCH} ${_list}
        OUTPUT_VARIABLE _groups OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" _lines "${_groups}")
    set(_batched)
    foreach(_line ${_lines})
        string(REGEX MATCH "^([^\t]*)\t(.*),([0-9]+)$" _m "${_line}")
        set(_target ${CMAKE_MATCH_1})
        set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${_target}
            PROPERTIES UNITY_GROUP ${_target}_${CMAKE_MATCH_3})
        list(APPEND _batched ${_target})
    endforeach()
    list(REMOVE_DUPLICATES _batched)
    foreach(_target ${_batched})
        set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        # In a batch every source is an included file, so GCC takes a class
        # with a member of an unnamed namespace's type for one in a shared
        # header. Each source is still included by its batch alone.
        set_property(TARGET ${_target} APPEND PROPERTY COMPILE_OPTIONS
            $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endforeach()
endfunction()

function(ocellus_pch target)
    # A sanitizer build compiles with flags the shared header was not built
    # with, and clang refuses such a header; it goes without.
    if(OCELLUS_FUZZ)
        return()
    endif()
    get_target_property(_libs ${target} LINK_LIBRARIES)
    if(NOT _libs MATCHES "Qt6::|ocellus_")
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${OCELLUS_SHARED_PCH})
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

# FOLDER ("src/data") and the folders its line in scripts/layers.txt names.
function(ocellus_layer_line folder out)
    get_property(_read GLOBAL PROPERTY OCELLUS_LAYER_LINES SET)
    if(NOT _read)
        file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/layers.txt _lines)
        set_property(GLOBAL PROPERTY OCELLUS_LAYER_LINES "${_lines}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/scripts/layers.txt)
    endif()
    get_property(_lines GLOBAL PROPERTY OCELLUS_LAYER_LINES)
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "#.*" "" _line "${_line}")
        string(REGEX MATCHALL "[^ \t]+" _words "${_line}")
        if(_words)
            list(GET _words 0 _head)
            if(_head STREQUAL folder)
                set(${out} ${_words} PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    message(FATAL_ERROR "${folder} has no line in scripts/layers.txt")
endfunction()

# The include root of a library of the calling folder: a folder of the build
# tree with a link to its own folder and to each folder its line in
# scripts/layers.txt names, and nothing else, so that "x/y.h" of a folder
# the line does not name is not found. (What the libraries it links
# include is found through their roots, which its line names in turn.)
# Includes are written from src/ ("data/lugroup.h") or from platform/
# ("dodiv/dodiv.h").
function(ocellus_include_roots name)
    file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT _folder MATCHES "^(src|platform)/")
        # Tools and fixtures stand outside the floors.
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
            ${PROJECT_SOURCE_DIR}/platform)
        return()
    endif()
    ocellus_layer_line(${_folder} _folders)
    set(_root ${CMAKE_BINARY_DIR}/include-roots/${name})
    # Only the links go: file(REMOVE) never follows one into the sources.
    file(GLOB _old LIST_DIRECTORIES true ${_root}/*)
    if(_old)
        file(REMOVE ${_old})
    endif()
    file(MAKE_DIRECTORY ${_root})
    foreach(_seen ${_folders})
        get_filename_component(_leaf ${_seen} NAME)
        get_filename_component(_parent ${_seen} DIRECTORY)
        # A sub-folder with a line of its own (src/remoteconfig/device) is
        # reached through its parent's link as "remoteconfig/device/..."; a
        # link of its own would take the name of a floor ("device/").
        if(_parent IN_LIST _folders)
            continue()
        endif()
        if(EXISTS ${PROJECT_SOURCE_DIR}/${_seen})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_seen} ${_root}/${_leaf} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${_root})
endfunction()

# moc follows every #include it can find through the folders it is given,
# to learn the macros a class uses. CMake gives it the compiler's own
# folders as well: the standard library's and the C library's headers,
# which define nothing moc acts on, were some 400 headers read per class
# and most of its time. Every target's moc runs through a wrapper that
# drops those folders; Qt's folders and ours stay, and what moc writes is
# the same byte for byte.
function(ocellus_make_moc_wrapper)
    get_target_property(OCELLUS_MOC Qt6::moc LOCATION)
    set(OCELLUS_MOC_DROPPED "")
    foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
        string(APPEND OCELLUS_MOC_DROPPED "    -I${_dir}) ;;\n")
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-wrapper.sh.in
        ${PROJECT_BINARY_DIR}/moc-wrapper/moc @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
        CALL ocellus_use_moc_wrapper ${PROJECT_SOURCE_DIR})
endfunction()

# Every target of a folder and of the folders below it, in out.
function(ocellus_targets_below dir out)
    get_property(_all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub ${_subdirs})
        ocellus_targets_below(${_sub} _below)
        list(APPEND _all ${_below})
    endforeach()
    set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Sets the wrapper on every target of the tree; runs once the tree is read.
function(ocellus_use_moc_wrapper dir)
    ocellus_targets_below(${dir} _targets)
    foreach(_target ${_targets})
        get_target_property(_automoc ${_target} AUTOMOC)
        if(_automoc)
            set_target_properties(${_target} PROPERTIES
                AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-wrapper/moc)
        endif()
    endforeach()
endfunction()

# ocellus_library(name SOURCES ... LIBS ...)
# A library of the client. What a folder may include is checked by
# scripts/check-layers.py against scripts/layers.txt, and its include root
# holds nothing else.
function(ocellus_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    ocellus_include_roots(${name})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    ocellus_warnings(${name})
    ocellus_pch(${name})
    # The batches are picked once the folder has added all its sources:
    # sources added to the library after this call (target_sources) would
    # otherwise each compile alone.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL ocellus_unity [[${name}]])")
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
        set_property(GLOBAL APPEND PROPERTY OCELLUS_CLIENT_LIBRARIES ${name})
    endif()
endfunction()

# With OCELLUS_FUZZ_CLIENT_FROM, every client library gets a twin
# <name>_prebuilt that stands for its archive in that build folder, with the
# same link interface (twins in place of client libraries). Fuzz targets link
# the twins, so the fuzz build compiles only the platform libraries and the
# targets themselves, which are what carry the sanitizers and the coverage.
# Runs once src/ is read, so that links added after ocellus_library count.
function(ocellus_import_prebuilt_client)
    if(NOT OCELLUS_FUZZ OR NOT OCELLUS_FUZZ_CLIENT_FROM)
        return()
    endif()
    get_property(_client GLOBAL PROPERTY OCELLUS_CLIENT_LIBRARIES)
    foreach(_lib ${_client})
        get_target_property(_dir ${_lib} BINARY_DIR)
        file(RELATIVE_PATH _rel ${PROJECT_BINARY_DIR} ${_dir})
        set(_archive ${OCELLUS_FUZZ_CLIENT_FROM}/${_rel}/lib${_lib}.a)
        if(NOT EXISTS ${_archive})
            message(FATAL_ERROR "OCELLUS_FUZZ_CLIENT_FROM: ${_archive} is missing; build that folder first")
        endif()
        get_target_property(_links ${_lib} INTERFACE_LINK_LIBRARIES)
        set(_mapped)
        foreach(_l ${_links})
            if(_l IN_LIST _client)
                list(APPEND _mapped ${_l}_prebuilt)
            else()
                list(APPEND _mapped ${_l})
            endif()
        endforeach()
        add_library(${_lib}_prebuilt STATIC IMPORTED GLOBAL)
        set_target_properties(${_lib}_prebuilt PROPERTIES
            IMPORTED_LOCATION ${_archive}
            INTERFACE_INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}/platform"
            INTERFACE_LINK_LIBRARIES "${_mapped}")
    endforeach()
endfunction()

# ocellus_folder_library(name LIBS ...): every source file of the calling
# folder, so that parallel work never clashes on a source list.
function(ocellus_folder_library name)
    cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    ocellus_library(${name} SOURCES ${_sources} LIBS ${A_LIBS})
endfunction()

# ocellus_platform_library(name SOURCES ... LIBS ...)
# Our own stand-ins for outside libraries see only the platform/ folders
# their line names: they never include the client.
function(ocellus_platform_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    ocellus_include_roots(${name})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    ocellus_warnings(${name})
    ocellus_pch(${name})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL ocellus_unity [[${name}]])")
endfunction()

# What every test program gets: the test support, the shipped files beside
# it, the shared header.
function(ocellus_test_program_setup program)
    target_link_libraries(${program} PRIVATE ocellus_testsupport Qt6::Test)
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(${program} ocellus_dist)
    ocellus_warnings(${program})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL ocellus_test_pch [[${program}]])")
    # A test's moc output goes into the .moc its source includes, so the
    # target's own moc collection is empty: loading the shared header for it
    # cost a second or more per test program, for nothing.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# ocellus_test(name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A test of the calling folder. Its sources go into the folder's test
# program, tests_<folder>, with the libraries of every test of the folder:
# one program to link instead of one per test, and with OCELLUS_UNITY its
# sources compile in batches like a library's. ctest runs it as
# "tests_<folder> <name>" under the test's own name, and the target <name>
# builds that program. A source with a main() of its own stays a program of
# its own, named <name>.
# The test runs offscreen; the test support main gives it a throw-away HOME.
# Its first label is the name of its folder under tests/ (ctest -L groups);
# LABELS adds more, such as the layer.
function(ocellus_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(_own_main FALSE)
    foreach(_source ${A_SOURCES})
        get_filename_component(_path ${_source} ABSOLUTE)
        file(STRINGS ${_path} _mains REGEX "^int main\\(")
        if(_mains)
            set(_own_main TRUE)
        endif()
    endforeach()
    if(_own_main)
        set(_program ${name})
        add_executable(${_program} ${A_SOURCES})
        ocellus_test_program_setup(${_program})
        set(_command ${_program})
    else()
        set(_program tests_${_folder})
        if(NOT TARGET ${_program})
            add_executable(${_program})
            target_link_libraries(${_program} PRIVATE ocellus_testmain)
            ocellus_test_program_setup(${_program})
            # The batches are picked once every test of the folder is in.
            cmake_language(EVAL CODE "cmake_language(DEFER CALL ocellus_unity [[${_program}]])")
        endif()
        target_sources(${_program} PRIVATE ${A_SOURCES})
        add_custom_target(${name})
        add_dependencies(${name} ${_program})
        set(_command ${_program} ${name})
    endif()
    target_link_libraries(${_program} PRIVATE ${A_LIBS})
    set_property(GLOBAL PROPERTY OCELLUS_TEST_PROGRAM_${name} ${_program})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set(_labels ${_folder} ${A_LABELS})
    list(REMOVE_DUPLICATES _labels)
    add_test(NAME ${name} COMMAND ${_command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name} PROPERTIES
        LABELS "${_labels}" TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OCELLUS_SOURCE_DIR=${PROJECT_SOURCE_DIR};OCELLUS_MEDIA_CACHE=${CMAKE_BINARY_DIR}/media-cache")
    if(DEFINED OCELLUS_TEST_COST_${name})
        set_tests_properties(${name} PROPERTIES COST ${OCELLUS_TEST_COST_${name}})
    endif()
endfunction()

# ocellus_test_links(name LIBS...): more libraries for the program that
# runs test <name>.
function(ocellus_test_links name)
    get_property(_program GLOBAL PROPERTY OCELLUS_TEST_PROGRAM_${name})
    target_link_libraries(${_program} PRIVATE ${ARGN})
endfunction()

# ocellus_test_apart(name FUNCTIONS... [COST n]): the test functions named
# run as tests of their own, "<name>:<function>", beside the rest of test
# <name>, which no longer runs them; for a test whose functions together
# would hold up the end of a parallel run. COST (default 1000) makes ctest
# start all of them first.
function(ocellus_test_apart name)
    cmake_parse_arguments(A "" "COST" "FUNCTIONS" ${ARGN})
    if(NOT A_COST)
        set(A_COST 1000)
    endif()
    # The command ocellus_test gave the test: its folder's program names it.
    get_property(_command GLOBAL PROPERTY OCELLUS_TEST_PROGRAM_${name})
    if(NOT _command STREQUAL name)
        list(APPEND _command ${name})
    endif()
    get_test_property(${name} LABELS _labels)
    get_test_property(${name} TIMEOUT _timeout)
    get_test_property(${name} ENVIRONMENT _environment)
    foreach(_function ${A_FUNCTIONS})
        add_test(NAME ${name}:${_function} COMMAND ${_command} ${_function}
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
        set_tests_properties(${name}:${_function} PROPERTIES LABELS "${_labels}"
            TIMEOUT ${_timeout} ENVIRONMENT "${_environment}" COST ${A_COST})
    endforeach()
    string(REPLACE ";" "," _skipped "${A_FUNCTIONS}")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "OCELLUS_TEST_SKIP=${_skipped}")
    set_tests_properties(${name} PROPERTIES COST ${A_COST})
endfunction()

# ocellus_folder_tests(LIBS ... [LABELS ...] [EXCEPT tst_a ...] [TIMEOUT s])
# One test per tst_*.cpp of the calling folder, all with the same
# libraries; the names under EXCEPT are declared by the folder itself.
function(ocellus_folder_tests)
    cmake_parse_arguments(A "" "TIMEOUT" "LIBS;LABELS;EXCEPT" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(_source ${_tests})
        get_filename_component(_name ${_source} NAME_WE)
        if(NOT _name IN_LIST A_EXCEPT)
            ocellus_test(${_name} SOURCES ${_source} LIBS ${A_LIBS} LABELS ${A_LABELS}
                TIMEOUT ${A_TIMEOUT})
        endif()
    endforeach()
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
include(${CMAKE_CURRENT_LIST_DIR}/OcellusFuzz.cmake)
