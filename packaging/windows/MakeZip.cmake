# Makes the Windows zip (run by the dtuctl_zip target of WindowsZip.cmake):
#   cmake -DEXE=dtuctl.exe -DSTRIP=strip -DSOURCE_DIR=checkout -DWORK_DIR=dir
#         -DZIP=out.zip -DVERSION=1.2.3 -P MakeZip.cmake
# The zip holds one folder, dtuctl-<version>-win64/, so that unpacking it
# leaves the files together.
foreach(var EXE STRIP SOURCE_DIR WORK_DIR ZIP VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "MakeZip.cmake needs -D${var}=...")
  endif()
endforeach()

set(folder dtuctl-${VERSION}-win64)
set(stage ${WORK_DIR}/${folder})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${stage})

execute_process(COMMAND ${STRIP} -o ${stage}/dtuctl.exe ${EXE} RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "${STRIP} failed on ${EXE}")
endif()

# Text files for Notepad: CR LF line ends.
function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

# The guide for Windows users, plain text: COM ports, the commands, where
# the files go (the repository README speaks of Linux).
file(READ ${SOURCE_DIR}/packaging/windows/README-dtuctl.txt guide)
write_crlf(${stage}/README-dtuctl.txt "${guide}")

file(READ ${SOURCE_DIR}/LICENSE licence)
write_crlf(${stage}/LICENSE.txt "${licence}")

# Cfg.ini is GBK text with CR LF lines as the tools write it; copied as it is.
file(COPY ${SOURCE_DIR}/packaging/windows/Cfg.ini DESTINATION ${stage})

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder}
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
