# Test fixtures shared by every folder: private networks of network namespaces
# and virtual X servers. The scripts behind them live in tests/netns and
# tests/x11; docs in their headers.

# ---------------------------------------------------------------- networks

# zb310a_add_netns_test(<name> [NETWORK <netns-run.sh options>...] [TIMEOUT s]
#                       COMMAND <command> [args...] [LABELS ...] [ENVIRONMENT VAR=value...])
# Runs COMMAND against a private network of namespaces that
# tests/netns/netns-run.sh makes for this one test and removes when it ends,
# fails or times out. With --each in NETWORK the command runs inside every
# host; without it, it runs here and starts its programs in the hosts
# (ZB310A_NETNS_HOSTS, `ip netns exec`). Needs root: the test is reported as
# skipped otherwise. Label "netns" plus LABELS.
function(zb310a_add_netns_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "NETWORK;COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ZB310A_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_test(NAME ${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/netns/netns-run.sh ${T_NETWORK} --timeout ${T_TIMEOUT} -- ${T_COMMAND})
  # The script's own limit ends the command first and cleans up.
  math(EXPR _ctest_timeout "${T_TIMEOUT} + 20")
  set(_labels netns ${T_LABELS})
  set(_environment QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${T_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${_ctest_timeout}
    SKIP_RETURN_CODE 77
    LABELS "${_labels}"
    ENVIRONMENT "${_environment}")
endfunction()

# ------------------------------------------------------------ X servers

# The servers a test can ask for, and the options of tests/x11/x11-server.sh
# that make them:
#   xvfb            Xvfb 1920x1080x24 with RANDR
#   openbox         the same with the openbox window manager
#   trayer          the same with a system tray (trayer)
#   openbox-trayer  both
#   twoscreens      Xephyr nested in an Xvfb: screens at +0+0 (1920x1080) and
#                   +1920+0 (1280x1024), no RANDR
set(ZB310A_X11_SERVERS xvfb openbox trayer openbox-trayer twoscreens)
set(ZB310A_X11_OPTIONS_xvfb "")
set(ZB310A_X11_OPTIONS_openbox --wm)
set(ZB310A_X11_OPTIONS_trayer --tray)
set(ZB310A_X11_OPTIONS_openbox-trayer --wm --tray)
set(ZB310A_X11_OPTIONS_twoscreens --two-screens)

# Defines the CTest fixture "x11_<server>" once: a setup test that starts the
# servers for the whole CTest run and a cleanup test that ends them after the
# last test that needs them (also when tests fail or time out; the servers end
# by themselves when the CTest run itself dies).
function(_zb310a_x11_fixture server)
  get_property(_defined GLOBAL PROPERTY ZB310A_X11_FIXTURE_${server})
  if(_defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZB310A_X11_FIXTURE_${server} TRUE)
  set(_script ${PROJECT_SOURCE_DIR}/tests/x11/x11-server.sh)
  set(_where --state-root ${PROJECT_BINARY_DIR}/x11-servers --name ${server})
  add_test(NAME x11_${server}_start
    COMMAND bash ${_script} start ${_where} ${ZB310A_X11_OPTIONS_${server}} --xwait $<TARGET_FILE:zb310a-xwait>)
  add_test(NAME x11_${server}_stop COMMAND bash ${_script} stop ${_where})
  set_tests_properties(x11_${server}_start PROPERTIES FIXTURES_SETUP x11_${server} TIMEOUT 90 LABELS x11)
  set_tests_properties(x11_${server}_stop PROPERTIES FIXTURES_CLEANUP x11_${server} TIMEOUT 60 LABELS x11)
endfunction()

# zb310a_add_x11_test(NAME name [SERVER xvfb|openbox|trayer|openbox-trayer|twoscreens]
#                     (SOURCES ... [LIBS ...] | COMMAND command...) [ARGS ...]
#                     [TIMEOUT s] [LABELS ...] [ENVIRONMENT VAR=value...] [PARALLEL])
# A test that runs on a virtual X server (default xvfb) of the fixture
# "x11_<SERVER>": it gets DISPLAY, XAUTHORITY and QT_QPA_PLATFORM=xcb. With
# SOURCES it builds a QtTest program of that name (linked to Qt5::Test and
# LIBS) and runs it with ARGS; with COMMAND it runs that. Tests of one server
# take turns (pointer, keyboard focus, grabs and the clipboard are the
# server's), unless PARALLEL says the test touches none of them. Run by hand
# with private servers: tests/x11/x11-server.sh run [--wm] [--tray]
# [--two-screens] -- build/.../test.
function(zb310a_add_x11_test)
  cmake_parse_arguments(T "PARALLEL" "NAME;SERVER;TIMEOUT" "SOURCES;LIBS;COMMAND;ARGS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ZB310A_BUILD_TESTS)
    return()
  endif()
  if(NOT T_SERVER)
    set(T_SERVER xvfb)
  endif()
  if(NOT T_SERVER IN_LIST ZB310A_X11_SERVERS)
    message(FATAL_ERROR "zb310a_add_x11_test(${T_NAME}): SERVER must be one of ${ZB310A_X11_SERVERS}")
  endif()
  if(T_SOURCES)
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
    set(T_COMMAND $<TARGET_FILE:${T_NAME}>)
  elseif(NOT T_COMMAND)
    message(FATAL_ERROR "zb310a_add_x11_test(${T_NAME}): give SOURCES or COMMAND")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  _zb310a_x11_fixture(${T_SERVER})
  add_test(NAME ${T_NAME}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/x11/x11-server.sh exec
      --state-root ${PROJECT_BINARY_DIR}/x11-servers --name ${T_SERVER}
      ${ZB310A_X11_OPTIONS_${T_SERVER}} --xwait $<TARGET_FILE:zb310a-xwait>
      -- ${T_COMMAND} ${T_ARGS})
  set(_labels x11 ${T_LABELS})
  set(_environment LC_ALL=C.UTF-8 ${T_ENVIRONMENT})
  set_tests_properties(${T_NAME} PROPERTIES
    FIXTURES_REQUIRED x11_${T_SERVER}
    TIMEOUT ${T_TIMEOUT}
    LABELS "${_labels}"
    ENVIRONMENT "${_environment}")
  if(NOT T_PARALLEL)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x11_${T_SERVER})
  endif()
endfunction()
