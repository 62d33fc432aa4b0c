# cmake -DGENERATOR=<qm_sample_generator> -DRCC=<rcc> -DJSON=<sample_data.json>
#       -DOUT=<folder> -P refresh.cmake
# Makes the sample store in a scratch folder and copies over only the files
# that changed: the generator is relinked whenever the store library changes,
# but its output rarely does, and an untouched resource source lets ninja skip
# its compile and the shell library after it.
set(fresh ${OUT}/fresh)
file(REMOVE_RECURSE ${fresh})
execute_process(COMMAND ${GENERATOR} ${JSON} ${fresh} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The sample store generator failed: ${status}")
endif()
file(GLOB made RELATIVE ${fresh} ${fresh}/*)
foreach(name ${made})
  file(COPY_FILE ${fresh}/${name} ${OUT}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${fresh})
# rcc records each file's modification time, so it reads the copies that kept
# theirs.
execute_process(COMMAND ${RCC} --name sample_store --no-compress -o ${OUT}/qrc_sample_store.cpp.new
                        ${OUT}/sample_store.qrc RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rcc failed on the sample store: ${status}")
endif()
file(COPY_FILE ${OUT}/qrc_sample_store.cpp.new ${OUT}/qrc_sample_store.cpp ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/qrc_sample_store.cpp.new)
