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
#   started for this program alone (velmora_test_servers).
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

function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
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

function(velmora_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT;LABELS" "LINK;SOURCES;FIXTURES" ${ARGN})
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
  # VELMORA_UNDER_CTEST tells a case that a missing peer is a failure here
  # (test_support::runByCtest), not a reason to skip. GTEST_FILTER in the
  # caller's environment picks cases: GTEST_FILTER='Suite.Case' ctest -R '^program$'.
  add_test(NAME ${name} COMMAND ${name})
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
      set(start_timeout 60)
    else()
      message(FATAL_ERROR "velmora_test_servers: no server named ${server}")
    endif()
    add_test(NAME ${test}_${server}_start COMMAND ${command} start "${dir}" ${extra})
    add_test(NAME ${test}_${server}_stop COMMAND ${command} stop "${dir}")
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

# velmora_build_tests_light()
#   Called once at the end of the top-level list. Test programs and the
#   libraries only tests link are compiled with -O1 in optimised builds: the
#   product's libraries under test keep -O2, and the tests' tables of cases,
#   matchers and lambdas, which gain nothing from -O2, build a quarter faster.
function(velmora_build_tests_light)
  _velmora_directory_targets("${CMAKE_SOURCE_DIR}" targets)
  set(test_libraries velmora_testsupport velmora_testmain velmora_testmain_gui GTest::gtest GTest::gmock
                     GTest::gtest_main GTest::gmock_main)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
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
    if(is_test)
      target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:-O1>")
    elseif(VELMORA_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY")
      set_property(TARGET ${target} PROPERTY UNITY_BUILD ON)
    endif()
  endforeach()
endfunction()
