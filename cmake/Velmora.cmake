# Helpers shared by every component.
#
# velmora_library(<name> [LINK <targets...>] [SOURCES <files...>])
#   A static library velmora_<name> from the component's src/ folder (every
#   .cpp and .h there unless SOURCES is given). Its headers are included as
#   "<name>/<header>.h": the build tree holds a link include/<name> -> src.
#
# velmora_test(<name> [LINK <targets...>] [LABELS <label>]
#              [FIXTURES <servers...>] [TIMEOUT <seconds>] [SOURCES <files...>] [GUI])
#   A GoogleTest program from the component's tests/ folder, registered with
#   ctest as one test that runs all its cases in one process (its output
#   names every case, and a failure names its case). The common main creates
#   the Qt application object (a QApplication with GUI, else a
#   QCoreApplication) and points Qt at the offscreen platform. FIXTURES names
#   the servers the program needs (prosody, ejabberd, xdesktop): each is
#   started for this program alone (velmora_test_servers). TIMEOUT (300
#   unless given) is what the program may take on an idle machine;
#   ctest allows VELMORA_TEST_TIMEOUT_FACTOR times that, since a loaded
#   machine (CI shares its cores) runs it several times slower.
#
# velmora_test_servers(<test> <servers...>)
#   Gives the ctest test <test> servers of its own: for each of prosody,
#   ejabberd and xdesktop a setup and a cleanup test (<test>_<server>_start,
#   <test>_<server>_stop) that start it on free loopback ports in
#   <build>/tests/servers/<test>/<server>, and the variable that tells the
#   program where it runs (VELMORA_PEERS_ENV, VELMORA_EJABBERD_DIR,
#   VELMORA_XDESKTOP_DISPLAY_FILE). Programs with servers of their own run
#   side by side and never see each other's accounts or rosters.

set(VELMORA_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")
file(MAKE_DIRECTORY "${VELMORA_INCLUDE_ROOT}")

# The imported targets a component's folder finds (pkg-config modules, X11)
# are seen only in that folder; the shared copies of the product's libraries
# (velmora_share_product_libraries) are made at the top and link them, so at
# the end of each component's folder they are made global.
function(_velmora_share_imported_targets_later)
  get_directory_property(registered VELMORA_IMPORTED_TARGETS_SHARED)
  if(NOT registered)
    set_directory_properties(PROPERTIES VELMORA_IMPORTED_TARGETS_SHARED ON)
    cmake_language(DEFER CALL _velmora_share_imported_targets)
  endif()
endfunction()

function(_velmora_share_imported_targets)
  get_directory_property(imported IMPORTED_TARGETS)
  foreach(target IN LISTS imported)
    get_target_property(global ${target} IMPORTED_GLOBAL)
    if(NOT global)
      set_property(TARGET ${target} PROPERTY IMPORTED_GLOBAL TRUE)
    endif()
  endforeach()
endfunction()

function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
  _velmora_share_imported_targets_later()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h"
         "${CMAKE_CURRENT_SOURCE_DIR}/src/linux/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/linux/*.h")
  endif()
  set(link "${VELMORA_INCLUDE_ROOT}/${name}")
  if(NOT EXISTS "${link}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/src" "${link}" SYMBOLIC)
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC "${VELMORA_INCLUDE_ROOT}")
    target_link_libraries(velmora_${name} PUBLIC ${ARG_LINK})
  else()
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE "${VELMORA_INCLUDE_ROOT}")
    target_link_libraries(velmora_${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

set(VELMORA_TEST_TIMEOUT_FACTOR 2 CACHE STRING
    "ctest allows a test program (and a test server's start) this many times its declared time-out")

function(velmora_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT;LABELS" "LINK;SOURCES;FIXTURES" ${ARGN})
  _velmora_share_imported_targets_later()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE velmora_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE velmora_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} velmora_testsupport GTest::gtest GTest::gmock Qt6::Test)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${VELMORA_TEST_TIMEOUT_FACTOR}")
  # VELMORA_UNDER_CTEST tells a case that a missing peer is a failure here
  # (test_support::runByCtest), not a reason to skip. GTEST_FILTER in the
  # caller's environment picks cases: GTEST_FILTER='Suite.Case' ctest -R '^program$'.
  add_test(NAME ${name} COMMAND ${name})
  # What the target sanitized_tests reads to pick the unit test programs.
  set_property(TARGET ${name} PROPERTY VELMORA_TEST_LABELS "${ARG_LABELS}")
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT VELMORA_UNDER_CTEST=1)
  # Before ctest has timed a run (a fresh build), the live programs, the
  # longest, start first.
  if(ARG_LABELS STREQUAL "live")
    set_tests_properties(${name} PROPERTIES COST 20)
  endif()
  if(ARG_FIXTURES)
    velmora_test_servers(${name} ${ARG_FIXTURES})
  endif()
endfunction()

function(velmora_test_servers test)
  set(peers "${PROJECT_SOURCE_DIR}/tests/peers")
  set(servers "${CMAKE_BINARY_DIR}/tests/servers")
  get_test_property(${test} LABELS labels)
  if(NOT labels)
    set(labels live)
  endif()
  foreach(server IN LISTS ARGN)
    set(dir "${servers}/${test}/${server}")
    if(server STREQUAL "prosody")
      # The certificates and the accounts are made once per build and copied.
      set(command bash "${peers}/prosody-fixture.sh")
      set(extra "${servers}/prosody-template")
      set(variable "VELMORA_PEERS_ENV=${dir}/prosody.env")
      set(start_timeout 120)
    elseif(server STREQUAL "ejabberd")
      set(command bash "${peers}/ejabberd/ejabberd-fixture.sh")
      set(extra "")
      set(variable "VELMORA_EJABBERD_DIR=${dir}")
      set(start_timeout 120)
    elseif(server STREQUAL "xdesktop")
      set(command bash "${peers}/xdesktop-fixture.sh")
      set(extra "")
      set(variable "VELMORA_XDESKTOP_DISPLAY_FILE=${dir}/display")
      set(start_timeout 120)
    else()
      message(FATAL_ERROR "velmora_test_servers: no server named ${server}")
    endif()
    add_test(NAME ${test}_${server}_start COMMAND ${command} start "${dir}" ${extra})
    add_test(NAME ${test}_${server}_stop COMMAND ${command} stop "${dir}")
    math(EXPR start_timeout "${start_timeout} * ${VELMORA_TEST_TIMEOUT_FACTOR}")
    set_tests_properties(${test}_${server}_start PROPERTIES
                         FIXTURES_SETUP ${test}_${server} LABELS "${labels}" TIMEOUT ${start_timeout})
    set_tests_properties(${test}_${server}_stop PROPERTIES
                         FIXTURES_CLEANUP ${test}_${server} LABELS "${labels}" TIMEOUT 60)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${test}_${server})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${variable}")
  endforeach()
endfunction()

# velmora_localize_path_definitions()
#   Called once at the end of the top-level list. A compile definition whose
#   value is a path of this checkout (under the source or build folder, or a
#   program's $<TARGET_FILE>) makes every file of its target compile
#   differently in two clones of the same commit, and the compiler cache
#   misses for all of them. Such definitions are moved from the target onto
#   the source files that use them: the file names the macro itself, or a
#   header beside it that it includes. A target none of whose files is seen
#   to use them keeps them as they are.
function(_velmora_directory_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _velmora_directory_targets("${subdir}" subdir_targets)
    list(APPEND targets ${subdir_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velmora_localize_path_definitions)
  _velmora_directory_targets("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    set(kept "")
    set(moved "")
    set(names "")
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        string(FIND "${value}" "${CMAKE_SOURCE_DIR}" in_source)
        string(FIND "${value}" "${CMAKE_BINARY_DIR}" in_binary)
        if(value MATCHES "\\$<TARGET_FILE" OR NOT in_source EQUAL -1 OR NOT in_binary EQUAL -1)
          list(APPEND moved "${definition}")
          list(APPEND names "${name}")
          continue()
        endif()
      endif()
      list(APPEND kept "${definition}")
    endforeach()
    if(NOT moved)
      continue()
    endif()
    list(JOIN names "|" names_regex)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_source_dir ${target} SOURCE_DIR)
    set(users "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${target_source_dir}/${source}")
      endif()
      if(NOT EXISTS "${source}")
        continue()
      endif()
      get_filename_component(source_dir "${source}" DIRECTORY)
      set(files "${source}")
      file(STRINGS "${source}" includes REGEX "^#[ \t]*include[ \t]+\"")
      foreach(line IN LISTS includes)
        if(line MATCHES "\"([^\"]+)\"")
          set(header "${source_dir}/${CMAKE_MATCH_1}")
          if(EXISTS "${header}")
            list(APPEND files "${header}")
          endif()
        endif()
      endforeach()
      foreach(file IN LISTS files)
        file(STRINGS "${file}" uses REGEX "(${names_regex})")
        if(uses)
          list(APPEND users "${source}")
          break()
        endif()
      endforeach()
    endforeach()
    if(NOT users)
      continue()
    endif()
    set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
    set_property(SOURCE ${users} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${moved}")
  endforeach()
endfunction()

# velmora_tune_build()
#   Called once at the end of the top-level list; the two ways the build
#   keeps its cost down:
#   - Test programs and the libraries only tests link are compiled without
#     optimisation (-O0) in optimised builds: the product's libraries under
#     test keep -O2, and the tests' tables of cases, matchers and lambdas,
#     which gain nothing from the optimiser, build about a third faster than
#     at -O2 (a fifth faster than at -O1).
#   - With VELMORA_UNITY_BUILD, the product's libraries compile as unity
#     builds (eight of a library's files compile as one), which saves
#     parsing the Qt headers again for each: a library's build takes a third
#     of the time. In a unity build the files of a batch share one anonymous
#     namespace, so a helper there (a per-file log(), a constant) needs a
#     name of its own within its library and namespace; two with the same
#     name and parameters stop the build with "redefinition of
#     '...::{anonymous}::name'". The libraries in VELMORA_UNITY_SKIP stay file
#     by file.
#   - With VELMORA_UNITY_TESTS, so do the test programs: the files of a
#     program compile in batches of eight, and the headers that every test
#     file includes (Qt, GoogleTest, the layers under test) are parsed once
#     per batch (account_manager_tests: 65 s of CPU file by file, 33 s as one
#     batch). The same rule holds for a program's files: the anonymous-
#     namespace helpers, constants and table-row structs of two files of one
#     program need different names. The programs in VELMORA_UNITY_TEST_SKIP
#     (whose files still share such names) stay file by file; a new program
#     whose files clash goes there, or its helpers get names of their own.
#   - A target none of whose files declares a Qt meta-object (Q_OBJECT,
#     Q_GADGET, Q_NAMESPACE) or includes a moc file, as most test programs,
#     gets no moc step: AUTOMOC would find the same, after a step of its own.
option(VELMORA_UNITY_MOCS "Compile the moc output of a unity-built target in its batches" ON)
set(VELMORA_UNITY_SKIP "" CACHE STRING "Libraries and test programs built file by file even in a unity build")
set(VELMORA_UNITY_TEST_SKIP ui_menus_tests)

# What AUTOMOC reads of a target: its sources and headers, and the header
# beside each source file.
function(_velmora_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${target_source_dir}/${source}")
    endif()
    list(APPEND files "${source}")
    if(source MATCHES "^(.*)\\.(cpp|cc|cxx)$")
      foreach(suffix .h .hpp .hxx .hh _p.h)
        list(APPEND files "${CMAKE_MATCH_1}${suffix}")
      endforeach()
    endif()
  endforeach()
  foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
      get_source_file_property(generated "${file}" TARGET_DIRECTORY ${target} GENERATED)
      if(generated)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
      continue()
    endif()
    file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|[.]moc\"|moc_")
    if(hits)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Turns on the unity build of <target>: its files compile in batches of
# VELMORA_UNITY_BATCH_SIZE, each batch a file <target>_unity/unity_<n>.cpp in
# the target's build folder that includes them. The batches are written here
# rather than by CMake's UNITY_BUILD, whose batches include every file by its
# absolute path: two clones of one commit would compile different text, and
# the compiler cache would miss on every batch of a fresh clone. Here a file
# of the source tree is included by its path in the tree (found through
# -idirafter <source tree>, searched after every other folder, so that it
# changes no other include) and a file of the build tree by its path from the
# batch; __FILE__ is the same as in a compile of the file on its own. A batch
# is written again only when its text changes (adding or removing a file of
# the target, at the next configure), so its object is not rebuilt for
# nothing. Left out of the batches, as CMake's unity build leaves them out:
# generated sources and those of the build tree (resource data defines the
# same names in every file), files with compile definitions, options or
# include folders of their own, files already excluded (HEADER_FILE_ONLY,
# SKIP_UNITY_BUILD_INCLUSION), files another target of the same folder
# compiles too (the properties that take a file out of the target's own
# compile are per folder), and files including X11 headers, whose macros
# (None, Bool, Status, Type...) would break the Qt headers of every later
# file of a batch.
set(VELMORA_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch")

function(_velmora_unity_sources target shared_sources)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir "${binary_dir}/${target}_unity")
  set(members "")
  set(lines "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    set(path "${source}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${target_source_dir}/${path}")
    endif()
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    set(skip FALSE)
    foreach(property GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS
                     COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(skip TRUE)
      endif()
    endforeach()
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_binary)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(in_binary EQUAL 0 OR relative MATCHES "^\\.\\./" OR NOT EXISTS "${path}"
       OR "${target_source_dir}|${path}" IN_LIST shared_sources)
      set(skip TRUE)
    endif()
    if(NOT skip)
      file(STRINGS "${path}" x11 REGEX "^#[ \t]*include[ \t]*<X11/")
      if(x11)
        set(skip TRUE)
      endif()
    endif()
    if(NOT skip)
      list(APPEND members "${path}")
      list(APPEND lines "#include \"${relative}\"")
    endif()
  endforeach()
  # The moc output of the target's headers joins the batches too: compiled on
  # its own (AUTOMOC's mocs_compilation.cpp), it parses Qt and the target's
  # headers once more for each target, as long as a batch of its files.
  get_target_property(automoc ${target} AUTOMOC)
  set(mocs "")
  if(automoc AND VELMORA_UNITY_MOCS)
    set(mocs "${binary_dir}/${target}_autogen/mocs_compilation.cpp")
    file(RELATIVE_PATH relative "${batch_dir}" "${mocs}")
    list(APPEND lines "#include \"${relative}\"")
  endif()
  # A program of one file gains nothing from a batch of its own.
  list(LENGTH lines count)
  if(count LESS 2)
    return()
  endif()
  if(mocs)
    set_property(SOURCE "${mocs}" TARGET_DIRECTORY ${target} PROPERTY HEADER_FILE_ONLY ON)
  endif()
  if(members)
    set_property(SOURCE ${members} TARGET_DIRECTORY ${target} PROPERTY HEADER_FILE_ONLY ON)
  endif()
  set(batches "")
  set(index 0)
  set(offset 0)
  while(offset LESS count)
    list(SUBLIST lines ${offset} ${VELMORA_UNITY_BATCH_SIZE} batch_lines)
    math(EXPR offset "${offset} + ${VELMORA_UNITY_BATCH_SIZE}")
    list(JOIN batch_lines "\n" text)
    set(batch "${batch_dir}/unity_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "// Files of ${target} compiled together (cmake/Velmora.cmake).\n${text}\n"
         @ONLY)
    list(APPEND batches "${batch}")
    math(EXPR index "${index} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${batches})
  target_compile_options(${target} PRIVATE "SHELL:-idirafter ${CMAKE_SOURCE_DIR}")
endfunction()

# Precompiled headers. Every compile of a Qt target parses the same Qt,
# standard library and GoogleTest headers again (half the CPU time of a test
# file); with VELMORA_PCH they are parsed once per kind of target into a
# precompiled header that the compiles load instead. Four host libraries
# build them: product code and tests (-O0 in optimised builds, with
# GoogleTest), each without and with the widget classes. A precompiled header
# serves only compiles with its compiler options and a superset of its
# definitions, so a host links Qt6::Core alone (the other modules' include
# folders without their QT_<MODULE>_LIB definitions) and gets the options of
# its kind. A compile whose options differ is warned about (-Winvalid-pch) and
# includes the headers as text instead: every target using one gets the
# include folders of all the modules named below.
option(VELMORA_PCH "Precompile the common Qt, standard and GoogleTest headers" ON)
set(_velmora_pch_std <memory> <functional> <vector> <map> <algorithm> <optional> <utility>)
set(_velmora_pch_core
    <QObject> <QString> <QStringList> <QByteArray> <QList> <QMap> <QHash> <QSet> <QVariant>
    <QPointer> <QTimer> <QDateTime> <QElapsedTimer> <QUrl> <QFile> <QDir> <QFileInfo>
    <QRegularExpression> <QJsonDocument> <QJsonObject> <QJsonArray> <QCoreApplication>
    <QProcess> <QTemporaryDir> <QDebug> <QDomDocument> <QDomElement> <QTcpSocket>
    <QNetworkAccessManager> <QNetworkReply>)
set(_velmora_pch_gui
    <QApplication> <QWidget> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QGridLayout>
    <QStackedWidget> <QFrame> <QLineEdit> <QCheckBox> <QComboBox> <QMenu> <QAction> <QDialog>
    <QMessageBox> <QStyle> <QPainter> <QPixmap> <QImage> <QIcon> <QKeyEvent>)
set(_velmora_pch_test <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy>)
set(_velmora_pch_modules Core Network Xml Gui Widgets Test)

function(_velmora_pch_host kind)
  set(host velmora_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/pch/${kind}.cpp")
  file(WRITE "${source}" "// Builds the precompiled header of the ${kind} targets.\n")
  add_library(${host} STATIC EXCLUDE_FROM_ALL "${source}")
  # Nothing to moc: without this, each host runs AUTOMOC and compiles an empty
  # mocs_compilation.cpp against its header.
  set_property(TARGET ${host} PROPERTY AUTOMOC OFF)
  target_link_libraries(${host} PRIVATE Qt6::Core)
  set(headers ${_velmora_pch_std} ${_velmora_pch_core})
  if(kind MATCHES "gui")
    list(APPEND headers ${_velmora_pch_gui})
  endif()
  if(kind MATCHES "^test")
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${host} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:-O0>")
    list(APPEND headers ${_velmora_pch_test})
  endif()
  _velmora_pch_includes(${host})
  # clang records each header's time in the precompiled header and checks it
  # at every use; without it, the header of a fresh clone would differ from
  # the cached one and every file built on it would miss the compiler cache.
  target_compile_options(${host} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
  # It also records the checkout's paths, so ccache is handed a checksum of
  # what the header is built from instead (cmake/velmora_pch_sum.py, the
  # launcher of every compile under clang, CMakeLists.txt).
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

function(_velmora_pch_includes target)
  foreach(module IN LISTS _velmora_pch_modules)
    if(TARGET Qt6::${module})
      target_include_directories(${target} SYSTEM PRIVATE
                                 "$<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>")
    endif()
  endforeach()
endfunction()

# Whether <target> links Qt, directly or through the libraries it links.
function(_velmora_links_qt target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(links ${current} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Gives <target> the precompiled header of its kind. Targets with compile
# options of their own, and those without Qt, keep parsing their headers.
function(_velmora_use_pch target is_test)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_directory_property(common_options DIRECTORY "${CMAKE_SOURCE_DIR}" COMPILE_OPTIONS)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT "${options}" STREQUAL "${common_options}" OR NOT links OR NOT TARGET Qt6::Widgets
     OR NOT TARGET GTest::gtest)
    return()
  endif()
  _velmora_links_qt(${target} uses_qt)
  if(NOT uses_qt)
    return()
  endif()
  string(FIND "${dir}" "${CMAKE_SOURCE_DIR}/ui" in_ui)
  string(FIND "${dir}" "${CMAKE_SOURCE_DIR}/app" in_app)
  if(is_test)
    set(kind test)
  else()
    set(kind product)
  endif()
  if(in_ui EQUAL 0 OR in_app EQUAL 0)
    string(APPEND kind _gui)
  endif()
  _velmora_pch_host(${kind})
  _velmora_pch_includes(${target})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM velmora_pch_${kind})
endfunction()

# The files compiled by more than one target of a folder, as
# "<folder>|<file>" (what _velmora_unity_sources leaves out of its batches).
function(_velmora_shared_sources targets out)
  set(seen "")
  set(shared "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${dir}/${source}")
      endif()
      set(key "${dir}|${source}")
      if(key IN_LIST seen)
        list(APPEND shared "${key}")
      else()
        list(APPEND seen "${key}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${shared}" PARENT_SCOPE)
endfunction()

function(velmora_tune_build)
  _velmora_directory_targets("${CMAKE_SOURCE_DIR}" targets)
  _velmora_shared_sources("${targets}" shared_sources)
  set(test_libraries velmora_testsupport velmora_testmain velmora_testmain_gui GTest::gtest GTest::gmock
                     GTest::gtest_main GTest::gmock_main)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      _velmora_needs_moc(${target} needs_moc)
      if(NOT needs_moc)
        set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
      endif()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(is_test FALSE)
    if(target IN_LIST test_libraries)
      set(is_test TRUE)
    endif()
    foreach(library IN LISTS test_libraries)
      if(library IN_LIST links)
        set(is_test TRUE)
      endif()
    endforeach()
    if(VELMORA_PCH)
      _velmora_use_pch(${target} ${is_test})
    endif()
    if(is_test)
      target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:-O0>")
      if(VELMORA_UNITY_TESTS AND type STREQUAL "EXECUTABLE" AND NOT target IN_LIST VELMORA_UNITY_SKIP
         AND NOT target IN_LIST VELMORA_UNITY_TEST_SKIP)
        _velmora_unity_sources(${target} "${shared_sources}")
      endif()
    elseif(VELMORA_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY" AND NOT target IN_LIST VELMORA_UNITY_SKIP)
      _velmora_unity_sources(${target} "${shared_sources}")
    endif()
  endforeach()
endfunction()

# velmora_sanitized_tests_target()
#   Called once at the end of the top-level list. The target sanitized_tests
#   builds the unit test programs made by the CMakeLists.txt of the folders
#   in VELMORA_SANITIZED_DIRS (paths in the source tree), and nothing else of
#   those folders: `make check-sanitized` builds it with the sanitizers and
#   runs the folders' unit cases. A program there is a unit test program
#   unless its VELMORA_TEST_LABELS property (velmora_test sets it; a program
#   registered by hand whose unit cases ctest runs sets it too) names no
#   "unit" label or, without that property, its name ends in _live_tests.
set(VELMORA_SANITIZED_DIRS "" CACHE STRING "Folders whose unit test programs the target sanitized_tests builds")

function(velmora_sanitized_tests_target)
  string(REPLACE " " ";" dirs "${VELMORA_SANITIZED_DIRS}")
  if(NOT dirs)
    return()
  endif()
  _velmora_directory_targets("${CMAKE_SOURCE_DIR}" targets)
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(selected FALSE)
    foreach(dir IN LISTS dirs)
      if(target_dir STREQUAL "${CMAKE_SOURCE_DIR}/${dir}")
        set(selected TRUE)
      endif()
    endforeach()
    get_target_property(labels ${target} VELMORA_TEST_LABELS)
    if(labels)
      if(NOT "unit" IN_LIST labels)
        set(selected FALSE)
      endif()
    elseif(target MATCHES "_live_tests$")
      set(selected FALSE)
    endif()
    if(selected)
      list(APPEND programs ${target})
    endif()
  endforeach()
  foreach(dir IN LISTS dirs)
    if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${dir}")
      message(FATAL_ERROR "VELMORA_SANITIZED_DIRS names ${dir}, which is not a folder of the source tree")
    endif()
  endforeach()
  add_custom_target(sanitized_tests)
  if(programs)
    add_dependencies(sanitized_tests ${programs})
  endif()
endfunction()

# velmora_share_product_libraries()
#   Called once at the end of the top-level list, after velmora_tune_build.
#   With VELMORA_SHARED_TESTS (the default), every program except the
#   self-contained ones links shared copies of the product's libraries
#   instead of their static archives. A test program of the interface links
#   some fifty archives, 20 MB of them the interface's, into a program of
#   30 MB, and two hundred programs did so; now each product library is
#   linked once, into lib/lib<name>.so of the build folder, from the same
#   objects as its archive (all code compiles position independent for it,
#   CMakeLists.txt), and a
#   test program links only its own files. The self-contained programs
#   (those with the property VELMORA_SELF_CONTAINED: the client itself, the
#   start-up benchmark's client and the foundation's link check) keep
#   linking the archives; the product libraries are those they link,
#   directly or not. Each shared copy links the shared copies of what its
#   archive links and carries the archive's usage requirements, so a program
#   gets the same libraries, include folders and definitions as before;
#   libraries that link each other in a cycle (allowed only between
#   archives) share one copy. The resources a library carries (Qt's resource
#   object libraries) go into its copy once and no further. The copies are
#   built only for the programs that link them.
set(VELMORA_SHARED_LIBRARY_DIR "${CMAKE_BINARY_DIR}/lib")

# The targets a link item names: the item itself, or the target names inside
# a generator expression ($<LINK_ONLY:x>, $<LINK_LIBRARY:feature,x,y>,
# $<TARGET_OBJECTS:x>...).
function(_velmora_link_item_targets item out)
  set(names "")
  if(item MATCHES "^\\$<")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" words "${item}")
    foreach(word IN LISTS words)
      if(TARGET "${word}")
        list(APPEND names "${word}")
      endif()
    endforeach()
  elseif(TARGET "${item}")
    set(names "${item}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(_velmora_link_items target out)
  get_target_property(type ${target} TYPE)
  set(items "")
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND items ${value})
    endif()
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# The archives and interface libraries of ours that <targets> link, directly
# or not. Sets, in the caller, _velmora_direct_<library> to the libraries of
# ours that each one names in its own links (what the walks below follow).
function(_velmora_linked_libraries targets out)
  set(pending ${targets})
  set(seen ${targets})
  set(libraries "")
  while(pending)
    list(POP_FRONT pending current)
    _velmora_link_items(${current} items)
    set(direct "")
    foreach(item IN LISTS items)
      if(TARGET "${item}")
        set(names "${item}")
      elseif(item MATCHES "^\\$<")
        _velmora_link_item_targets("${item}" names)
      else()
        continue()
      endif()
      foreach(name IN LISTS names)
        if(NOT DEFINED _velmora_ours_${name})
          get_target_property(imported ${name} IMPORTED)
          get_target_property(type ${name} TYPE)
          if(imported OR NOT type MATCHES "^(STATIC|INTERFACE)_LIBRARY$")
            set(_velmora_ours_${name} FALSE)
          else()
            set(_velmora_ours_${name} TRUE)
          endif()
        endif()
        if(NOT _velmora_ours_${name})
          continue()
        endif()
        list(APPEND direct ${name})
        if(NOT name IN_LIST seen)
          list(APPEND seen ${name})
          list(APPEND libraries ${name})
          list(APPEND pending ${name})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES direct)
    set(_velmora_direct_${current} "${direct}" PARENT_SCOPE)
    set(_velmora_direct_${current} "${direct}")
  endwhile()
  set(${out} "${libraries}" PARENT_SCOPE)
endfunction()

# The libraries reached from <library> along the _velmora_direct_ lists.
function(_velmora_reached library out)
  set(pending ${_velmora_direct_${library}})
  set(reached ${pending})
  while(pending)
    list(POP_FRONT pending current)
    foreach(next IN LISTS _velmora_direct_${current})
      if(NOT next IN_LIST reached)
        list(APPEND reached ${next})
        list(APPEND pending ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} "${reached}" PARENT_SCOPE)
endfunction()

# <item> with every product library it names replaced by its shared copy
# (the variables _velmora_copy_of_<name> say which).
function(_velmora_map_link_item item out)
  if(DEFINED _velmora_copy_of_${item})
    set(${out} "${_velmora_copy_of_${item}}" PARENT_SCOPE)
    return()
  endif()
  if(NOT item MATCHES "^\\$<")
    set(${out} "${item}" PARENT_SCOPE)
    return()
  endif()
  _velmora_link_item_targets("${item}" names)
  set(mapped "${item}")
  foreach(name IN LISTS names)
    if(DEFINED _velmora_copy_of_${name})
      set(before "")
      while(NOT before STREQUAL mapped)
        set(before "${mapped}")
        string(REGEX REPLACE "([:,>])${name}([,>])" "\\1${_velmora_copy_of_${name}}\\2" mapped "${mapped}")
      endwhile()
    endif()
  endforeach()
  # A shared library is linked whole by nature.
  if(mapped MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,([^>$]+)>$")
    string(REPLACE "," ";" members "${CMAKE_MATCH_1}")
    set(all_copies TRUE)
    foreach(member IN LISTS members)
      get_target_property(type ${member} TYPE)
      if(NOT type STREQUAL "SHARED_LIBRARY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
        set(all_copies FALSE)
      endif()
    endforeach()
    if(all_copies)
      set(mapped "${members}")
    endif()
  endif()
  set(${out} "${mapped}" PARENT_SCOPE)
endfunction()

function(_velmora_map_link_items items out)
  set(mapped "")
  foreach(item IN LISTS items)
    if(DEFINED _velmora_copy_of_${item})
      set(item "${_velmora_copy_of_${item}}")
    elseif(item MATCHES "^\\$<")
      _velmora_map_link_item("${item}" item)
    endif()
    list(APPEND mapped "${item}")
  endforeach()
  set(${out} "${mapped}" PARENT_SCOPE)
endfunction()

# Whether a link item brings objects of its own (a resource object library,
# $<TARGET_OBJECTS:...>) rather than a library.
function(_velmora_is_object_item item out)
  set(result FALSE)
  if(item MATCHES "TARGET_OBJECTS")
    set(result TRUE)
  elseif(TARGET "${item}")
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      set(result TRUE)
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(_velmora_usage_properties INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
    INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES INTERFACE_LINK_OPTIONS
    INTERFACE_LINK_DIRECTORIES INTERFACE_LINK_DEPENDS INTERFACE_SOURCES INTERFACE_PRECOMPILE_HEADERS)

function(velmora_share_product_libraries)
  if(NOT VELMORA_SHARED_TESTS)
    return()
  endif()
  _velmora_directory_targets("${CMAKE_SOURCE_DIR}" targets)
  set(self_contained "")
  foreach(target IN LISTS targets)
    get_target_property(flag ${target} VELMORA_SELF_CONTAINED)
    if(flag)
      list(APPEND self_contained ${target})
    endif()
  endforeach()
  _velmora_linked_libraries("${self_contained}" product)

  # Which product archives each one reaches through its links (through
  # interface libraries too): archives that reach each other form a cycle
  # and share one copy, named after the first of them.
  set(archives "")
  foreach(library IN LISTS product)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives ${library})
    endif()
  endforeach()
  list(SORT archives)
  foreach(archive IN LISTS archives)
    _velmora_reached(${archive} reached)
    set(_velmora_reach_${archive} "${reached}")
  endforeach()
  set(copies "")
  foreach(archive IN LISTS archives)
    if(DEFINED _velmora_copy_of_${archive})
      continue()
    endif()
    set(copy ${archive}_shared)
    set(members ${archive})
    foreach(other IN LISTS _velmora_reach_${archive})
      if(other IN_LIST archives AND archive IN_LIST _velmora_reach_${other} AND NOT other STREQUAL archive)
        list(APPEND members ${other})
      endif()
    endforeach()
    foreach(member IN LISTS members)
      set(_velmora_copy_of_${member} ${copy})
    endforeach()
    set(_velmora_members_of_${copy} "${members}")
    list(APPEND copies ${copy})
  endforeach()
  # Interface libraries that lead to product archives get copies too (an
  # interface library of Qt's or of ours that leads to none stays as it is).
  set(interfaces "")
  foreach(library IN LISTS product)
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    _velmora_reached(${library} reached)
    foreach(other IN LISTS reached)
      if(other IN_LIST archives)
        set(_velmora_copy_of_${library} ${library}_shared)
        list(APPEND interfaces ${library})
        break()
      endif()
    endforeach()
  endforeach()

  file(MAKE_DIRECTORY "${VELMORA_SHARED_LIBRARY_DIR}")
  foreach(copy IN LISTS copies)
    set(members "${_velmora_members_of_${copy}}")
    set(sources "")
    set(links "")
    set(interface_links "")
    set(object_items "")
    foreach(member IN LISTS members)
      list(APPEND sources "$<TARGET_OBJECTS:${member}>")
      get_target_property(member_links ${member} LINK_LIBRARIES)
      get_target_property(member_interface ${member} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS member_links)
        list(APPEND links "${item}")
      endforeach()
      foreach(item IN LISTS member_interface)
        _velmora_is_object_item("${item}" is_object)
        if(is_object)
          # The library's resources: into this copy once, through the object
          # library itself (its objects go to whatever links it directly).
          _velmora_link_item_targets("${item}" names)
          foreach(name IN LISTS names)
            get_target_property(type ${name} TYPE)
            if(type STREQUAL "OBJECT_LIBRARY")
              list(APPEND object_items ${name})
            endif()
          endforeach()
        elseif(NOT item MATCHES "^\\$<LINK_ONLY:")
          list(APPEND interface_links "${item}")
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES object_items)
    _velmora_map_link_items("${links}" links)
    _velmora_map_link_items("${interface_links}" interface_links)
    # (Not deduplicated: the lists hold CMake's ::@ markers of the folders
    # that linked the items, in pairs.)
    list(REMOVE_ITEM links ${copy})
    list(REMOVE_ITEM interface_links ${copy})
    list(APPEND links ${object_items})
    add_library(${copy} SHARED EXCLUDE_FROM_ALL ${sources})
    list(GET members 0 first)
    set_target_properties(${copy} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF OUTPUT_NAME ${first}
                          LIBRARY_OUTPUT_DIRECTORY "${VELMORA_SHARED_LIBRARY_DIR}"
                          LINK_LIBRARIES "${links}" INTERFACE_LINK_LIBRARIES "${interface_links}")
    foreach(property IN LISTS _velmora_usage_properties)
      foreach(member IN LISTS members)
        get_target_property(value ${member} ${property})
        if(value)
          foreach(entry IN LISTS value)
            if(NOT entry MATCHES "TARGET_OBJECTS")
              set_property(TARGET ${copy} APPEND PROPERTY ${property} "${entry}")
            endif()
          endforeach()
        endif()
      endforeach()
    endforeach()
    add_dependencies(${copy} ${members})
  endforeach()
  foreach(interface IN LISTS interfaces)
    set(copy ${_velmora_copy_of_${interface}})
    add_library(${copy} INTERFACE)
    get_target_property(items ${interface} INTERFACE_LINK_LIBRARIES)
    _velmora_map_link_items("${items}" items)
    set_property(TARGET ${copy} PROPERTY INTERFACE_LINK_LIBRARIES "${items}")
    foreach(property IN LISTS _velmora_usage_properties)
      get_target_property(value ${interface} ${property})
      if(value)
        set_property(TARGET ${copy} PROPERTY ${property} "${value}")
      endif()
    endforeach()
    get_target_property(dependencies ${interface} MANUALLY_ADDED_DEPENDENCIES)
    if(dependencies)
      add_dependencies(${copy} ${dependencies})
    endif()
  endforeach()

  # Everything else links the copies.
  foreach(target IN LISTS targets)
    if(target IN_LIST self_contained OR target IN_LIST product)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY)$")
      continue()
    endif()
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(items ${target} ${property})
      if(items)
        _velmora_map_link_items("${items}" mapped)
        if(NOT mapped STREQUAL items)
          set_property(TARGET ${target} PROPERTY ${property} "${mapped}")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
