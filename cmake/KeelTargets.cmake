# Helpers that give every Keel target the same shape: sources globbed from one folder,
# includes from the repository root, warnings as errors for our own code.

# g++ 12 at -O3 reports std::string appends as overlapping copies (-Wrestrict, a known false
# positive of that release), so that one warning stays a warning there.
function(keel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)
endfunction()

# keel_library(NAME DIR [DEPS ...]): a static library of every .cpp/.c in DIR (not recursive);
# a folder of headers only becomes an interface library.
function(keel_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    keel_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# keel_test(NAME DIR [LABELS label...] [DEPS ...]): one gtest executable of DIR/*_test.cpp.
function(keel_test name dir)
  cmake_parse_arguments(T "" "" "LABELS;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fixture.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KEEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              KEEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  keel_warnings(${name})
  # Each property only when it has a value: an empty LABELS would shift the pairs after it.
  set(properties TIMEOUT 120)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
