# Writes the manual page orv.1 from orv's own help texts, so that the page and the program
# never disagree: the command list, then each command's usage, description, options, printed
# fields and exit statuses as `orv COMMAND --help` gives them. With GUIDE (the user guide's
# HTML) it writes the guide instead, the same texts in place of its "<!-- orv commands -->".
#   cmake -DORV=<orv> -DVERSION=<version> -DOUT=<orv.1> -P MakeManPage.cmake
#   cmake -DORV=<orv> -DGUIDE=<index.html> -DOUT=<guide.html> -P MakeManPage.cmake

# Text as roff shows it literally: backslashes doubled, and no line read as a request.
function(roff_literal text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of arguments out)
  execute_process(COMMAND ${ORV} ${arguments} OUTPUT_VARIABLE text ERROR_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orv ${arguments} failed (${rc}): ${text}")
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(html_literal text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of("--help" overview)
# The commands are the indented words under "commands:".
string(REGEX MATCHALL "\n  [a-z]+ " found "${overview}")
set(commands "")
foreach(line ${found})
  string(STRIP "${line}" command)
  list(APPEND commands ${command})
endforeach()

if(GUIDE)
  set(reference "")
  foreach(command ${commands})
    help_of("${command};--help" text)
    html_literal("${text}" text)
    string(APPEND reference "<h3 id=\"orv-${command}\">orv ${command}</h3>\n<pre>${text}</pre>\n")
  endforeach()
  file(READ ${GUIDE} guide)
  string(FIND "${guide}" "<!-- orv commands -->" at)
  if(at LESS 0)
    message(FATAL_ERROR "${GUIDE} has no place for the commands")
  endif()
  string(REPLACE "<!-- orv commands -->" "${reference}" guide "${guide}")
  file(WRITE ${OUT} "${guide}")
  return()
endif()

roff_literal("${overview}" overview)

set(page ".TH ORV 1 \"\" \"orv ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\norv \\- turn a photograph of a wall into a texture\n")
string(APPEND page ".SH SYNOPSIS\n.nf\n${overview}\n.fi\n")
string(APPEND page ".SH DESCRIPTION\n")
string(APPEND page "orv runs the rules of the texture dialog without a window: it reads "
       "photographs, estimates a wall's real aspect ratio from its outline, builds and writes "
       "the texture, works through manifests of walls, and loads the module as a host does.\n")
string(APPEND page ".SH COMMANDS\n")
foreach(command ${commands})
  help_of("${command};--help" text)
  roff_literal("${text}" text)
  string(APPEND page ".SS ${command}\n.nf\n${text}\n.fi\n")
endforeach()
string(APPEND page ".SH OUTPUT\n"
       "Results go to standard output: \"key: value\" lines, numbers to 7 significant digits, "
       "or with \\-\\-json one JSON object (for batch and dialog one JSON line a row or run), "
       "numbers in full precision; the fields are those each command above prints.\n"
       "Errors go to standard error as one line beginning \"orv: \" that names the file and "
       "the reason; notes that are not errors begin \"orv: note:\". After a failure nothing "
       "is printed to standard output and no output file is left behind.\n")
string(APPEND page ".SH EXIT STATUS\n.TP\n0\nsuccess\n.TP\n1\n"
       "a runtime failure: a file that cannot be opened, read or written, a texture that "
       "cannot be built, a batch row that failed, a dialog run that was not accepted\n.TP\n2\n"
       "a usage error: an unknown option, a malformed number or point, a corner outside the "
       "photograph, a malformed manifest\n")
file(WRITE ${OUT} "${page}")
