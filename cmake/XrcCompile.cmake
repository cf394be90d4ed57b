# Turns one dialog layout into C++ registration code with wxrc.
# cmake -DWXRC=... -DSRC_DIR=... -DNAME=<layout file base> -DOUT=<file.cpp>
#       -DPLAIN=<ON: the layout goes in without a MIME type> -P XrcCompile.cmake
#
# The unit name is "init<NAME>" and the registration function
# "InitXrc_<NAME>"; the layout is registered under
# "XRC_resource/init<NAME>$._<NAME>.xrc". Pictures the layout names are
# embedded with it, always without a MIME type.
get_filename_component(_dir "${OUT}" DIRECTORY)
set(_unit "${_dir}/init${NAME}")
execute_process(
  COMMAND "${WXRC}" -c -n "InitXrc_${NAME}" -o "${_unit}" "./${NAME}.xrc"
  WORKING_DIRECTORY "${SRC_DIR}"
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "wxrc failed on ${NAME}.xrc")
endif()
file(READ "${_unit}" _code)
file(REMOVE "${_unit}")
# XRC_ADD_FILE(name, data, size, mime): keep the MIME type only for layouts
# that carry one.
string(REGEX MATCHALL "XRC_ADD_FILE\\(wxT\\([^\n]*\\)\\)" _adds "${_code}")
foreach(_add IN LISTS _adds)
  string(FIND "${_add}" ".xrc\")" _is_layout)
  if(_is_layout EQUAL -1 OR PLAIN)
    string(REGEX REPLACE "XRC_ADD_FILE\\((.*), wxT\\(\"[^\"]*\"\\)\\)" "wxMemoryFSHandler::AddFile(\\1)" _plain "${_add}")
    string(REPLACE "${_add}" "${_plain}" _code "${_code}")
  endif()
endforeach()
file(WRITE "${OUT}.tmp" "${_code}")
file(RENAME "${OUT}.tmp" "${OUT}")
