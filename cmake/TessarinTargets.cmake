# Helpers shared by the project's CMake files.

# tessarin_add_library(NAME DIR [LIBS ...])
# A static library made of every source file in DIR; adding a file needs no edit here.
function(tessarin_add_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
  if(NOT sources)
    # A subsystem that has no code yet still gives its dependants a target to link.
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# tessarin_add_tests(DIR LABEL [LIBS ...] [SERVER] [DEFINES ...] [ENVIRONMENT ...])
# Each Test*.cpp in DIR becomes one Qt Test executable registered with ctest.
# SERVER marks suites that use the shared test database: they run one at a time.
function(tessarin_add_tests dir label)
  cmake_parse_arguments(ARG "SERVER" "" "LIBS;DEFINES;ENVIRONMENT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/Test*.cpp")
  foreach(source ${tests})
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${label}" TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_odr_violation=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;${ARG_ENVIRONMENT}")
    if(ARG_SERVER)
      set_property(TEST ${name} PROPERTY RESOURCE_LOCK tessarin_test_server)
    endif()
  endforeach()
endfunction()
