# xmcc's compile mode on the compile fixtures of tests/core/data.
set(XMCC_DATA ${CMAKE_SOURCE_DIR}/tests/core/data)
function(xmcc_compile_test name rc expected)
  add_test(NAME xmcc.Compile${name}
           COMMAND ${CMAKE_COMMAND} -DXMCC=$<TARGET_FILE:xmcc> -DWORKDIR=${XMCC_DATA}
                   "-DARGS=${ARGN}" -DEXPECTED=${XMCC_DATA}/${expected} -DRC=${rc}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/xmcc_compile_check.cmake)
endfunction()

xmcc_compile_test(ErrorInInclude 1 xmcc_include_error.out include_error_main.xmc)
xmcc_compile_test(Defines 0 xmcc_defines.out --defines xmcc_defines.xmc)
xmcc_compile_test(FilesShareOneTree 0 xmcc_empty.out simple.xmc xmcc_connection.xmc)
xmcc_compile_test(ReopenBeforeHierarchy 1 xmcc_no_hierarchy.out xmcc_connection.xmc simple.xmc)
xmcc_compile_test(MissingFile 1 xmcc_missing_file.out nofile.xmc)
xmcc_compile_test(Usage 2 xmcc_empty.out)
xmcc_compile_test(ObjectsAndBindings 0 xmcc_empty.out xmcc_objects.xmc)
xmcc_compile_test(SectionTwiceBelowOneParent 1 xmcc_duplicate.out xmcc_duplicate.xmc)

# The demo console builds, and its object tree is the one checked in.
add_test(NAME xmcc.DemoConsoleObjectTree
         COMMAND ${CMAKE_COMMAND} -DXMCC=$<TARGET_FILE:xmcc> -DWORKDIR=${CMAKE_SOURCE_DIR}/consoles/demo
                 "-DARGS=--objects;korvoc01.xmc;hardware.xmc;THUengine.xmc;monitor.xmc;video.xmc;views.xmc;micpre.xmc;gpio.xmc"
                 -DEXPECTED=${XMCC_DATA}/demo_objects.out -DRC=0
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/xmcc_compile_check.cmake)
