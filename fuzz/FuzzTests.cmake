# Included by the main project when TESSARIN_BUILD_FUZZ is on: builds fuzz/ with
# clang as a project of its own and registers one ctest test per harness that
# runs it once over its seed corpus (label fuzz), so an input that once crashed
# a reader keeps being checked.
include(ExternalProject)
include("${PROJECT_SOURCE_DIR}/fuzz/Harnesses.cmake")

set(fuzz_binary_dir "${CMAKE_BINARY_DIR}/fuzz")
set(fuzz_byproducts "")
foreach(name ${TESSARIN_FUZZ_HARNESSES})
  list(APPEND fuzz_byproducts "${fuzz_binary_dir}/fuzz_${name}")
endforeach()

ExternalProject_Add(tessarin_fuzz
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/fuzz"
  BINARY_DIR "${fuzz_binary_dir}"
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TESSARIN_FUZZ_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 2
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${fuzz_byproducts})

foreach(name ${TESSARIN_FUZZ_HARNESSES})
  # -runs=0: every corpus input once, no fuzzing. Crash reports go to the build
  # folder, never into the corpus.
  add_test(NAME fuzz_${name}
    COMMAND "${fuzz_binary_dir}/fuzz_${name}" -runs=0 "-artifact_prefix=${fuzz_binary_dir}/crash-${name}-"
            "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
