# Helpers every CMakeLists.txt of the project uses. One place for what every
# library, test and fuzzer gets: compile checks, alias, position independent
# code, a logging category, the test environment, the corpus replay.

# zb310a_compile_checks()
# Warnings for every target of the project (called once by the top level,
# before any folder is added): -Wall -Wextra, turned into errors with
# ZB310A_WERROR (CI sets it). ZB310A_SANITIZE instruments every target with
# the given sanitizers ("address,undefined" or "thread"); a finding ends the
# program, so it fails its test.
function(zb310a_compile_checks)
  add_compile_options(-Wall -Wextra)
  if(ZB310A_WERROR)
    add_compile_options(-Werror)
  endif()
  if(ZB310A_SANITIZE)
    add_compile_options(-fsanitize=${ZB310A_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ZB310A_SANITIZE})
  endif()
  if(ZB310A_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "ZB310A_BUILD_FUZZERS needs clang (configure with CC=clang CXX=clang++)")
    endif()
    # Everything the harnesses reach is instrumented, so the fuzzer sees (and
    # the sanitizers check) the code it feeds; the harnesses add libFuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endfunction()

# zb310a_add_library(<target> STATIC|SHARED|OBJECT|INTERFACE
#                    [SOURCES ...] [PUBLIC ...] [PRIVATE ...] [INTERFACE ...]
#                    [LOG_CATEGORY <identifier> <category name> [LOG_HEADER <file>]])
# Adds a library <target> with the alias zb310a::<target without "zb310a_">,
# position independent (static libraries end up in the shared ones), linked
# to the PUBLIC/PRIVATE/INTERFACE libraries given.
#
# LOG_CATEGORY gives the library its own logging category: the header
# <folder>/<folder name>log.h (or LOG_HEADER), generated in the build tree and
# included from the build root ("app/device/devicelog.h"), declares
# <identifier>; the library defines it with <category name>:
#     qCDebug(lcDevice) << "...";      // QT_LOGGING_RULES="zb310a.device.debug=false"
function(zb310a_add_library target type)
  cmake_parse_arguments(L "" "LOG_HEADER" "SOURCES;PUBLIC;PRIVATE;INTERFACE;LOG_CATEGORY" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zb310a_add_library(${target}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  string(REGEX REPLACE "^zb310a_" "" alias "${target}")
  add_library(${target} ${type} ${L_SOURCES})
  add_library(zb310a::${alias} ALIAS ${target})
  if(type STREQUAL "INTERFACE")
    if(L_PUBLIC OR L_PRIVATE OR L_LOG_CATEGORY)
      message(FATAL_ERROR "zb310a_add_library(${target}): an INTERFACE library takes only INTERFACE links")
    endif()
    target_link_libraries(${target} INTERFACE ${L_INTERFACE})
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} INTERFACE ${L_INTERFACE})

  if(L_LOG_CATEGORY)
    list(LENGTH L_LOG_CATEGORY _n)
    if(NOT _n EQUAL 2)
      message(FATAL_ERROR "zb310a_add_library(${target}): LOG_CATEGORY takes an identifier and a category name")
    endif()
    list(GET L_LOG_CATEGORY 0 ZB310A_LOG_IDENTIFIER)
    list(GET L_LOG_CATEGORY 1 ZB310A_LOG_CATEGORY_NAME)
    if(NOT L_LOG_HEADER)
      get_filename_component(_folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
      string(REPLACE "-" "" _folder "${_folder}")
      set(L_LOG_HEADER "${_folder}log.h")
    endif()
    file(RELATIVE_PATH ZB310A_LOG_HEADER "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/${L_LOG_HEADER}")
    get_filename_component(_stem "${L_LOG_HEADER}" NAME_WE)
    configure_file(${ZB310A_CMAKE_DIR}/logcategory.h.in ${CMAKE_CURRENT_BINARY_DIR}/${L_LOG_HEADER} @ONLY)
    configure_file(${ZB310A_CMAKE_DIR}/logcategory.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${_stem}.cpp @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${L_LOG_HEADER} ${CMAKE_CURRENT_BINARY_DIR}/${_stem}.cpp)
    target_link_libraries(${target} PUBLIC Qt5::Core)
  endif()
endfunction()
set(ZB310A_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# zb310a_add_qtest(NAME name SOURCES ... LIBS ... [DEFINITIONS ...] [TIMEOUT s] [LABELS ...])
# Builds one QtTest executable and registers it with CTest. Tests run with an
# isolated HOME and the offscreen platform so they never touch the user's files
# or need a display.
function(zb310a_add_qtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;DEFINITIONS" ${ARGN})
  if(NOT ZB310A_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
  if(T_DEFINITIONS)
    target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINITIONS})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;LC_ALL=C.UTF-8")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# zb310a_add_fuzzer(NAME name SOURCES ... LIBS ... [MAX_LEN bytes] [LABELS ...])
# A libFuzzer harness (SOURCES define LLVMFuzzerTestOneInput) and its kept
# inputs beside it: fuzz/corpus/ (seeds and a minimised set of what the fuzzer
# found) and fuzz/regressions/ (every input that once crashed, hung or blew up
# memory; notes there end in .md).
# - With ZB310A_BUILD_FUZZERS (clang) it builds the fuzzer <name> and lists it
#   in fuzzers.txt of the build folder, which scripts/fuzz.sh reads (MAX_LEN,
#   default 4096, bounds the inputs it makes).
# - With ZB310A_BUILD_TESTS it builds <name>_replay, the harness with a plain
#   main() that feeds it every kept input once, and registers it as the CTest
#   test <name>_corpus, so the kept inputs are checked by every build (and by
#   the sanitizer builds of CI).
function(zb310a_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "SOURCES;LIBS;LABELS" ${ARGN})
  set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
  set(_regressions ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions)
  foreach(_dir ${_corpus} ${_regressions})
    if(NOT IS_DIRECTORY ${_dir})
      message(FATAL_ERROR "zb310a_add_fuzzer(${F_NAME}): ${_dir} is missing")
    endif()
  endforeach()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  if(ZB310A_BUILD_FUZZERS)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    get_property(_listed GLOBAL PROPERTY ZB310A_FUZZERS)
    if(NOT _listed)
      cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zb310a_write_fuzzer_list)
    endif()
    set_property(GLOBAL APPEND_STRING PROPERTY ZB310A_FUZZERS
      "${F_NAME} $<TARGET_FILE:${F_NAME}> ${F_MAX_LEN} ${_corpus} ${_regressions}\n")
  endif()
  if(ZB310A_BUILD_TESTS)
    add_executable(${F_NAME}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzzreplay.cpp)
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${_corpus} ${_regressions})
    set_tests_properties(${F_NAME}_corpus PROPERTIES TIMEOUT 120 LABELS "fuzz;${F_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
endfunction()

# One line per fuzzer: name, executable, MAX_LEN, corpus folder, regressions folder.
function(_zb310a_write_fuzzer_list)
  get_property(_lines GLOBAL PROPERTY ZB310A_FUZZERS)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers.txt CONTENT "${_lines}")
endfunction()

# zb310a_add_subdirectories()
# Adds every subfolder of the current folder that has a CMakeLists.txt, in name
# order: folders whose parts are independent of each other (platform services,
# tools, benchmarks) list themselves.
function(zb310a_add_subdirectories)
  file(GLOB _entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _entries)
  foreach(entry IN LISTS _entries)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
