# Helpers shared by every component.
#
# velmora_library(<name> [LINK <targets...>] [SOURCES <files...>])
#   A static library velmora_<name> from the component's src/ folder (every
#   .cpp and .h there unless SOURCES is given). Its headers are included as
#   "<name>/<header>.h": the build tree holds a link include/<name> -> src.
#
# velmora_test(<name> [LINK <targets...>] [LABELS <label>]
#              [FIXTURES <fixture>] [TIMEOUT <seconds>] [SOURCES <files...>] [GUI])
#   A GoogleTest program from the component's tests/ folder, its cases
#   registered one by one with ctest. The common main creates the Qt
#   application object (a QApplication with GUI, else a QCoreApplication)
#   and points Qt at the offscreen platform.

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
  cmake_parse_arguments(ARG "GUI" "TIMEOUT;FIXTURES;LABELS" "LINK;SOURCES" ${ARGN})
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
    set(ARG_TIMEOUT 120)
  endif()
  # One label and one fixture at most: gtest_discover_tests cannot pass lists.
  # VELMORA_UNDER_CTEST tells a case that a missing peer is a failure here
  # (test_support::runByCtest), not a reason to skip.
  set(props LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT VELMORA_UNDER_CTEST=1)
  if(ARG_FIXTURES)
    # The cases of one server run one at a time: they sign in with the same
    # few accounts, and a second session of an account changes what the first
    # one sees (presence, pushes, resource conflicts).
    list(APPEND props FIXTURES_REQUIRED ${ARG_FIXTURES} RESOURCE_LOCK ${ARG_FIXTURES})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()
