# Used at install time: installs a desktop entry made from its template, with
# @QUORVEL_EXEC@ replaced by the installed program's path, so that the menu and the
# session start the program whether or not its folder is on the PATH.
#
#   quorvel_install_desktop_entry(TEMPLATE PROGRAM DESTINATION NAME WORK_DIR)

function(quorvel_install_desktop_entry template program destination name work_dir)
  # Field codes use "%"; a path with characters the Exec key reserves is quoted, and
  # inside the quotes \ " ` $ are escaped, with the backslashes escaped once more for
  # the file's string syntax.
  string(REPLACE "%" "%%" exec "${program}")
  if(exec MATCHES "[^A-Za-z0-9/._+,:=@%-]")
    string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\\\"" exec "${exec}")
    string(REPLACE "`" "\\\\`" exec "${exec}")
    string(REPLACE "$" "\\\\$" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  set(QUORVEL_EXEC "${exec}")
  configure_file("${template}" "${work_dir}/${name}" @ONLY)
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${work_dir}/${name}")
endfunction()
