# Build helpers shared by every folder. Each folder under src/ is one static
# library named qm_<folder>; each folder under tests/ is one test program.

# qm_add_library(<folder> [LIBS <targets>...])
# Builds every .cpp/.h/.qrc below the current folder into qm_<folder>,
# except those of nested folders with a CMakeLists.txt of their own: each of
# those is a library of its own (src/CMakeLists.txt adds them all).
function(qm_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(nested_dir ${list_file} DIRECTORY)
    set(kept "")
    foreach(source ${sources})
      string(FIND "${source}" "${nested_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  add_library(qm_${name} STATIC ${sources})
  target_include_directories(qm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qm_${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY QM_ALL_LIBS qm_${name})
endfunction()

# qm_add_test_dir(<folder> LIBS <targets>...)
# One test program test_<folder> from every .cpp in the current folder, with
# the shared test main; every test is registered with ctest.
function(qm_add_test_dir name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE qm_test_support ${ARG_LIBS})
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=C.UTF-8"
               TIMEOUT 120)
endfunction()
