# The sample store: qm_sample_generator turns sample_data.json into
# Model11.sqlite and the sample photos at build time, with the store code of
# the app itself; the result is compiled into qm_shell as the resource
# ":/sample". Included from src/shell/CMakeLists.txt (same directory scope, so
# the generated source can feed qm_shell).
set(qm_sample_json ${CMAKE_CURRENT_SOURCE_DIR}/sample/sample_data.json)
set(qm_sample_out ${CMAKE_CURRENT_BINARY_DIR}/sample_store)

file(GLOB qm_sample_generator_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_executable(qm_sample_generator ${qm_sample_generator_sources}
               ${CMAKE_CURRENT_SOURCE_DIR}/welcome/StartWindowSeeds.cpp)
target_link_libraries(qm_sample_generator PRIVATE qm_notes_search qm_store qm_platform Qt6::Gui Qt6::Widgets SQLite::SQLite3)
set_target_properties(qm_sample_generator PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_custom_command(
  OUTPUT ${qm_sample_out}/qrc_sample_store.cpp
  COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:qm_sample_generator> -DRCC=$<TARGET_FILE:Qt6::rcc>
          -DJSON=${qm_sample_json} -DOUT=${qm_sample_out} -P ${CMAKE_CURRENT_LIST_DIR}/refresh.cmake
  DEPENDS qm_sample_generator ${qm_sample_json} ${CMAKE_CURRENT_LIST_DIR}/refresh.cmake
  COMMENT "Building the sample store"
  VERBATIM)
set_source_files_properties(${qm_sample_out}/qrc_sample_store.cpp PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
target_sources(qm_shell PRIVATE ${qm_sample_out}/qrc_sample_store.cpp)
