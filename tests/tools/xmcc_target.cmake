# The xmcc program: built with the tests from tests/tools, and by a benchmark build without
# the tests from bench (scripts/bench times it as a whole process).
add_executable(xmcc ${CMAKE_SOURCE_DIR}/tests/tools/xmcc.cpp
                    ${CMAKE_SOURCE_DIR}/tests/tools/xmcc_compile.cpp)
target_link_libraries(xmcc PRIVATE kvx_objects)
# A fixed-address program: no start-up pass relocating (and copying) the pages of its
# class tables, a cost the short compile runs pay every time.
target_link_options(xmcc PRIVATE -no-pie)
# Without sanitizers the C++ runtime is linked in: the loader then maps and relocates no
# C++ library at each start.
if(NOT KVX_SANITIZE)
  target_link_options(xmcc PRIVATE -static-libstdc++ -static-libgcc)
endif()
