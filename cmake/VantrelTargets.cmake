# Helpers that every test folder uses, so that one test build can be plain, under
# AddressSanitizer, under ThreadSanitizer (only the tests marked TSAN) or a fuzz build.
include_guard(GLOBAL)

# The build's folders reach tests and benchmarks through a generated header (VantrelBuildPaths.h)
# that only the files needing them include: a definition on the command line would make every
# object depend on where the checkout lies, and no two checkouts would share a cached object.
set(VANTREL_BUILD_PATHS_DIR ${CMAKE_BINARY_DIR}/generated/buildpaths)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VantrelBuildPaths.h.in ${VANTREL_BUILD_PATHS_DIR}/VantrelBuildPaths.h @ONLY)

# The support code that many tests compile asks this library (BuildPaths.h) instead, made with
# the first test or benchmark so that it takes the project's compile options.
function(vantrel_link_build_paths name)
  if(NOT TARGET vantrel_build_paths)
    add_library(vantrel_build_paths STATIC ${CMAKE_SOURCE_DIR}/tests/support/buildpaths/BuildPaths.cpp)
    target_include_directories(vantrel_build_paths PRIVATE ${VANTREL_BUILD_PATHS_DIR}
                               PUBLIC ${CMAKE_SOURCE_DIR}/tests/support/buildpaths)
  endif()
  target_link_libraries(${name} PRIVATE vantrel_build_paths)
  target_include_directories(${name} PRIVATE ${VANTREL_BUILD_PATHS_DIR})
endfunction()

# Every test program's main (tests/support/testmain), made with the first test in the same way.
function(vantrel_link_test_main name)
  if(NOT TARGET vantrel_test_main)
    add_library(vantrel_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/testmain/TestMain.cpp)
    target_link_libraries(vantrel_test_main PUBLIC GTest::gtest GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE vantrel_test_main)
endfunction()

# The fuzz and thread-sanitizer builds build only this target and what it needs.
if(NOT TARGET vantrel_checks)
  add_custom_target(vantrel_checks)
endif()

# The time zones the date and time tests run in besides their own: one east and one west of
# UTC, each with a daylight-saving change in the year the tests' data lie in.
set(VANTREL_TEST_ZONES Europe/Berlin America/New_York)

# Sets the list-valued properties (LABELS, ENVIRONMENT) on the tests that one discovery of
# gtest_discover_tests found and named in the variable `list`. Discovery passes its PROPERTIES
# on as a flat list, so a second variable or label would become a property name of its own; a
# file that CTest reads after the discovered tests sets them whole instead.
function(vantrel_set_discovered_properties list labels environment)
  set(properties "")
  if(labels)
    string(APPEND properties " LABELS [==[${labels}]==]")
  endif()
  if(environment)
    string(APPEND properties " ENVIRONMENT [==[${environment}]==]")
  endif()
  if(properties STREQUAL "")
    return()
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake")
  file(WRITE "${file}" "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# vantrel_add_test(NAME SOURCES a.cpp ... LIBS lib ... [TSAN] [TIMEOUT s] [LABELS l ...] [ENV K=V ...]
#                  [ZONE_TESTS filter])
# Every discovered test gets every ENV variable. ZONE_TESTS (a GoogleTest filter such as
# "Clock*:*.Midnight*") names the date and time tests: they run once more in each zone of
# VANTREL_TEST_ZONES, with TZ set to it, as "<test>@<zone>", keeping their artefacts apart.
function(vantrel_add_test name)
  cmake_parse_arguments(T "TSAN" "TIMEOUT;ZONE_TESTS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(VANTREL_FUZZ)
    return()
  endif()
  if(VANTREL_SANITIZE STREQUAL "thread" AND NOT T_TSAN)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  add_dependencies(vantrel_checks ${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  vantrel_link_test_main(${name})
  # Every test may use the shared test support.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  vantrel_link_build_paths(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The end-to-end suites carry a label of their own, so that they can be run alone (ctest -L e2e).
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/e2e/" e2e_at)
  if(e2e_at EQUAL 0)
    list(APPEND T_LABELS e2e)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT ${T_TIMEOUT})
  vantrel_set_discovered_properties(${name}_TESTS "${T_LABELS}" "${T_ENV}")
  if(NOT T_ZONE_TESTS)
    return()
  endif()
  set(environment ${T_ENV})
  list(FILTER environment EXCLUDE REGEX "^TZ=")
  foreach(zone IN LISTS VANTREL_TEST_ZONES)
    string(MAKE_C_IDENTIFIER "${zone}" zone_id)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_ZONE_TESTS}" TEST_SUFFIX "@${zone}"
                         TEST_LIST ${name}_${zone_id}_TESTS PROPERTIES TIMEOUT ${T_TIMEOUT})
    # Beside the same tests in their own zone: artefacts of their own.
    set(zone_environment ${environment} TZ=${zone} "VANTREL_TEST_ARTEFACTS=${CMAKE_BINARY_DIR}/artefacts/${zone_id}")
    vantrel_set_discovered_properties(${name}_${zone_id}_TESTS "${T_LABELS}" "${zone_environment}")
  endforeach()
endfunction()

# vantrel_add_end_to_end_test(NAME SOURCES a.cpp ... [LIBS lib ...] [TIMEOUT s] [ENV K=V ...]
#                             [DEPENDS target ...])
# A test of the real program on an X server of its own (Xvfb, xdotool) against devhubd and a
# simulated meter: the fixture, the screen driver and the laid-out root of tests/e2e/acceptance,
# with the support they need, in the program's test environment (the suite's fonts, UTC, US
# English, no accessibility bus), built after the programs it starts (DEPENDS: others). Not made
# in a build without those programs.
function(vantrel_add_end_to_end_test name)
  cmake_parse_arguments(E "" "TIMEOUT" "SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
  if(NOT (TARGET devhubd AND TARGET metersim AND TARGET vantrel-obrixa))
    return()
  endif()
  pkg_check_modules(VANTREL_END_TO_END_X11 REQUIRED IMPORTED_TARGET x11 cairo)
  set(acceptance ${CMAKE_SOURCE_DIR}/tests/e2e/acceptance)
  set(support ${CMAKE_SOURCE_DIR}/tests/support)
  vantrel_add_test(${name}
    SOURCES ${E_SOURCES} ${acceptance}/EndToEndFixture.cpp ${acceptance}/ScreenDriver.cpp ${acceptance}/EndToEndRoot.cpp
            ${CMAKE_SOURCE_DIR}/tests/application/UI/Shell/XWindowCapture.cpp ${support}/DevhubdServer.cpp
            ${support}/ChildProcess.cpp ${support}/DosaltoSimMeter.cpp
    LIBS metersim_dosalto mal PkgConfig::VANTREL_END_TO_END_X11 ${E_LIBS}
    TIMEOUT ${E_TIMEOUT}
    ENV "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/resources/fonts/fonts.conf" TZ=UTC LANG=en_US.UTF-8 LANGUAGE=en_US NO_AT_BRIDGE=1
        ${E_ENV})
  if(NOT TARGET ${name})
    return()
  endif()
  target_include_directories(${name} PRIVATE ${acceptance} ${CMAKE_SOURCE_DIR}/tests/application/UI/Shell)
  add_dependencies(${name} devhubd metersim vantrel-obrixa appbundle ${E_DEPENDS})
endfunction()

# vantrel_add_fuzzer(NAME SOURCES a.cpp ... LIBS lib ...): built only in the fuzz build.
function(vantrel_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VANTREL_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  add_dependencies(vantrel_checks ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  set_property(GLOBAL APPEND PROPERTY VANTREL_FUZZERS "$<TARGET_FILE:${name}>")
endfunction()

# vantrel_add_bench(NAME SOURCES a.cpp ... LIBS lib ...)
function(vantrel_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  vantrel_link_build_paths(${name})
endfunction()

# Tests start the suite's programs (devhubd, metersim ...): the builds that make only
# vantrel_checks make every program of the project too.
function(vantrel_checks_need_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(vantrel_checks ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vantrel_checks_need_programs(${subdir})
  endforeach()
endfunction()

# Every shipped string table with the locale of the people who use it, for tests run once per
# table ("ES_US es_US").
set(VANTREL_TABLE_LOCALES "EN_US en_US" "ES_US es_US" "EN_GB en_GB" "DE_DE de_DE" "FR_FR fr_FR" "FR_CA fr_CA"
    "NL_NL nl_NL" "IT_IT it_IT" "ES_ES es_ES" "DA_DA da_DK" "EL_EL el_GR" "FI_FI fi_FI" "NO_NO nb_NO" "PL_PL pl_PL"
    "PT_BR pt_BR" "PT_PT pt_PT" "SV_SE sv_SE" "TR_TR tr_TR")
# Locales that choose a table of another locale: Nynorsk the Norwegian one, a language whose own
# region has no table (Swedish in Finland, Portuguese in Angola) the British English one.
set(VANTREL_BORROWED_TABLE_LOCALES "NO_NO nn_NO" "EN_GB sv_FI" "EN_GB pt_AO")

# Sets `out` to the application bundle that carries `table`: this build's, or for a table of the
# other region the bundle made for the tests.
function(vantrel_bundle_with_table table out)
  if(table IN_LIST VANTREL_STRING_TABLES)
    set(${out} "${VANTREL_APP_BUNDLE_DIR}" PARENT_SCOPE)
  else()
    set(${out} "${VANTREL_OTHER_REGION_BUNDLE_DIR}" PARENT_SCOPE)
  endif()
endfunction()

# vantrel_add_table_runs(NAME TARGET FILTER TABLES...): the tests of TARGET that FILTER picks run
# once more for each of the tables named, started with its locale (the table is chosen once per
# process) and the bundle that carries it, as the test NAME_<table>; the test checks that its table
# is the one in use (VANTREL_TEST_TABLE) and keeps its pictures apart.
function(vantrel_add_table_runs name target filter)
  foreach(run IN LISTS VANTREL_TABLE_LOCALES)
    separate_arguments(run)
    list(GET run 0 table)
    list(GET run 1 locale)
    if(NOT table IN_LIST ARGN)
      continue()
    endif()
    vantrel_bundle_with_table(${table} bundle)
    add_test(NAME ${name}_${table} COMMAND ${target} --gtest_filter=${filter})
    set_tests_properties(${name}_${table} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "VANTREL_TEST_BUNDLE=${bundle};VANTREL_TEST_TABLE=${table};VANTREL_TEST_ARTEFACTS=${CMAKE_BINARY_DIR}/artefacts/${table};FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/resources/fonts/fonts.conf;TZ=UTC;LANG=${locale}.UTF-8;LANGUAGE=${locale}")
  endforeach()
endfunction()
