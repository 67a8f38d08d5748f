# kvx_library(NAME FOLDERS f... [EXCLUDE sub...] DEPS d...)
# One static library per architectural layer; its sources are every .cpp in its folders
# (less the sub-folders named by EXCLUDE, which are targets of their own), so adding a file
# needs no edit here.
function(kvx_library name)
  cmake_parse_arguments(KL "" "" "FOLDERS;EXCLUDE;DEPS" ${ARGN})
  set(srcs "")
  foreach(f ${KL_FOLDERS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f}/*.cpp ${CMAKE_SOURCE_DIR}/${f}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${KL_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${x}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${KL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${KL_DEPS})
  endif()
endfunction()

# kvx_test_folder(LIBS l... [TSAN_ALL] [PROPERTIES p v...])
# One GoogleTest binary per tests/<folder>, named test_<folder>, every .cpp in the folder;
# PROPERTIES are the ctest properties of each of its tests besides their environment (a label,
# a timeout of their own).
# Tests whose suite name ends in "MT" start threads; the tsan build runs only those, or every
# test of a folder declared with TSAN_ALL (objects shared between threads). So the tsan build
# compiles, of a folder without TSAN_ALL, only the files that define an *MT suite and the
# files that define no test at all (shared fixtures), and no binary for a folder without
# *MT suites; it reads the files again when one of them changes.
function(kvx_test_folder)
  cmake_parse_arguments(KT "TSAN_ALL" "" "LIBS;PROPERTIES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(KVX_SANITIZE STREQUAL "tsan" AND NOT KT_TSAN_ALL)
    set(testmacro "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    set(threaded "")
    set(kept "")
    foreach(s ${srcs})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${s})
      file(STRINGS ${s} mt REGEX "${testmacro}[ \t]*[A-Za-z0-9_]*MT[ \t]*,")
      file(STRINGS ${s} any REGEX "${testmacro}")
      if(mt)
        list(APPEND threaded ${s})
        list(APPEND kept ${s})
      elseif(NOT any)
        list(APPEND kept ${s})
      endif()
    endforeach()
    if(NOT threaded)
      return()
    endif()
    set(srcs ${kept})
  endif()
  set(target test_${folder})
  add_executable(${target} ${srcs})
  # The files of a folder are compiled together, a few at a time: most of a test file's
  # compile is the headers it shares with the others (the test framework, the fixtures).
  # (A fixture in an unnamed namespace is then in an included file, which the compiler would
  # warn about for every test of it.)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  # The code under test keeps every check of its build; the tests' own files are compiled
  # for less: without the undefined-behaviour checks in the AddressSanitizer build (their
  # instrumentation of the large test bodies is a quarter of those files' compile time), at -O1
  # in the optimised build (the libraries, programs and benchmarks stay at the build's -O2).
  if(KVX_SANITIZE STREQUAL "asan")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  elseif(NOT KVX_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # Test programs that can build a console take the main that installs the object layer.
  set(main GTest::gtest_main)
  foreach(l ${KT_LIBS})
    if(l MATCHES "^kvx_(objects|links|scenes|hui|views|app)$")
      set(main kvx_testmain)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${KT_LIBS} GTest::gtest ${main} Threads::Threads)
  # Each test runs in a process of its own: a position-dependent program starts without
  # relocating its data (some 800,000 relocations per start in the sanitizer builds).
  target_link_options(${target} PRIVATE -no-pie)
  target_compile_definitions(${target} PRIVATE KVX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                               KVX_TEST_PICTURES="${CMAKE_CURRENT_SOURCE_DIR}/pictures"
                                               KVX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Windows in tests are real Qt widgets on the offscreen platform, never on a display; the
  # machine's own X display is never reached (a test that needs one starts its own).
  set(env "QT_QPA_PLATFORM=offscreen;DISPLAY=")
  if(KVX_SANITIZE STREQUAL "tsan" AND KT_TSAN_ALL)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1;${env}")
  elseif(KVX_SANITIZE STREQUAL "tsan")
    gtest_discover_tests(${target} TEST_FILTER "*MT.*" DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1;${env}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" ${KT_PROPERTIES})
  endif()
endfunction()
