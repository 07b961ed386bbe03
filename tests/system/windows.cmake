# The Windows build's tests under Wine, each kind in a Wine session of its own
# that ctest starts before them and ends after them (wine_session.sh, as
# fixtures):
#   - the test programs (core_tests, window_tests) and the parts-list
#     command's tests (tests/list) in build/windows/wine-tests, on a
#     3840 x 2160 screen (1920 x 1080 at 200 %);
#   - with the label "windows", the checks of the installer and the installed
#     programs as a Windows user meets them (wine_checks.py, one test per group,
#     one at a time and in order) in build/windows/wine-checks, on a
#     1920 x 1080 screen. They read the installer tools/windows.sh package
#     made: `ctest --test-dir build/windows -L windows`.
# Included by tests/CMakeLists.txt in the cross-built Windows build.
set(wine_session ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh)
set(wine_checks ${CMAKE_CURRENT_LIST_DIR}/wine_checks.py)

# wine_session_fixture(NAME DIR SCREEN): the tests NAME_start and NAME_stop,
# which start and end the Wine session in DIR for the fixture NAME.
function(wine_session_fixture name dir screen)
  add_test(NAME ${name}_start COMMAND ${wine_session} start ${dir} ${screen})
  add_test(NAME ${name}_stop COMMAND ${wine_session} stop ${dir})
  set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 300 ${ARGN})
  set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name} TIMEOUT 60 ${ARGN})
endfunction()

wine_session_fixture(wine_tests ${CMAKE_BINARY_DIR}/wine-tests 3840x2160)
set(in_wine_tests ${wine_session} run ${CMAKE_BINARY_DIR}/wine-tests wine)
set_target_properties(core_tests window_tests shaft-weight-list PROPERTIES CROSSCOMPILING_EMULATOR "${in_wine_tests}")

# What tells the Windows system's state to the checks: processes, tokens,
# an installer's controls.
add_executable(windows_probe ${CMAKE_CURRENT_LIST_DIR}/windows_probe.cpp)
target_link_options(windows_probe PRIVATE -municode)
target_link_libraries(windows_probe PRIVATE shaft_warnings)

wine_session_fixture(wine_checks ${CMAKE_BINARY_DIR}/wine-checks 1920x1080 LABELS windows)
add_test(NAME windows_headers COMMAND /usr/bin/python3 ${wine_checks} headers ${CMAKE_BINARY_DIR})
set_tests_properties(windows_headers PROPERTIES LABELS windows TIMEOUT 60)
set(previous "")
foreach(group older_windows install wizard program locale list uninstall)
  add_test(NAME windows_${group} COMMAND ${wine_session} run ${CMAKE_BINARY_DIR}/wine-checks
    /usr/bin/python3 ${wine_checks} ${group} ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_${group} PROPERTIES LABELS windows TIMEOUT 600
    FIXTURES_REQUIRED wine_checks RESOURCE_LOCK wine_checks_display DEPENDS "${previous}")
  set(previous windows_${group})
endforeach()
# The installed programs' groups need them installed; the uninstaller's runs
# after them.
set_tests_properties(windows_install PROPERTIES FIXTURES_SETUP wine_checks_installed)
set_tests_properties(windows_wizard windows_program windows_locale windows_list PROPERTIES FIXTURES_REQUIRED
  "wine_checks;wine_checks_installed")
set_tests_properties(windows_uninstall PROPERTIES FIXTURES_CLEANUP wine_checks_installed)
