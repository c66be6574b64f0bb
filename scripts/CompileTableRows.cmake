# Turns a shipped table of named rows into a C++ source that defines each row as a constant array of
# doubles, so that numeric data kept readable under res/ is compiled into the program. Run at build
# time as
#
#   cmake -DINPUT=<csv> -DOUTPUT=<source.cpp> -DHEADER=<header to include> -DPREFIX=<name prefix>
#         -DROWS=<key|key|...> -DCOUNT=<values per row> -P CompileTableRows.cmake
#
# The input holds one row a line: a key, a description, then the values, separated by commas; lines
# starting with "#" and blank lines are comments. The row with key "area_by_depth" becomes the array
# <PREFIX>AreaByDepth[] in the generated source; the header declares the arrays. The build stops with
# a message naming the file and line when a row named in ROWS is missing or repeated, when a row has
# another number of values than COUNT, or when a value is not a plain decimal number.

foreach(var INPUT OUTPUT HEADER PREFIX ROWS COUNT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompileTableRows.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "|" ";" ROWS "${ROWS}")
get_filename_component(name "${INPUT}" NAME)
file(STRINGS "${INPUT}" lines)

set(content "// Generated at build time from ${name}; edit that file, not this one.\n")
string(APPEND content "#include \"${HEADER}\"\n")
set(seen "")
set(number "^-?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?$")
set(lineNumber 0)
foreach(line IN LISTS lines)
  math(EXPR lineNumber "${lineNumber} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "," ";" fields "${line}")
  list(LENGTH fields fieldCount)
  if(fieldCount LESS 2)
    message(FATAL_ERROR "${name} line ${lineNumber}: a row needs a key, a description and its values")
  endif()
  list(GET fields 0 key)
  string(STRIP "${key}" key)
  list(FIND ROWS "${key}" wanted)
  if(wanted EQUAL -1)
    message(FATAL_ERROR "${name} line ${lineNumber}: unknown row \"${key}\" (expected one of: ${ROWS})")
  endif()
  list(FIND seen "${key}" already)
  if(NOT already EQUAL -1)
    message(FATAL_ERROR "${name} line ${lineNumber}: row \"${key}\" is given twice")
  endif()
  list(APPEND seen "${key}")
  list(SUBLIST fields 2 -1 values)
  list(LENGTH values valueCount)
  if(NOT valueCount EQUAL COUNT)
    message(FATAL_ERROR "${name} line ${lineNumber}: row \"${key}\" has ${valueCount} values, not ${COUNT}")
  endif()

  # area_by_depth -> AreaByDepth
  string(REPLACE "_" ";" words "${key}")
  set(symbol "${PREFIX}")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND symbol "${first}${rest}")
  endforeach()

  string(APPEND content "\nconst double ${symbol}[${COUNT}] = {")
  set(column 0)
  foreach(value IN LISTS values)
    string(STRIP "${value}" value)
    if(NOT value MATCHES "${number}")
      message(FATAL_ERROR "${name} line ${lineNumber}: \"${value}\" in row \"${key}\" is not a number")
    endif()
    if(column EQUAL 0)
      string(APPEND content "\n   ")
    endif()
    string(APPEND content " ${value},")
    math(EXPR column "(${column} + 1) % 8")
  endforeach()
  string(APPEND content "\n};\n")
endforeach()

foreach(key IN LISTS ROWS)
  list(FIND seen "${key}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${name}: row \"${key}\" is missing")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
pluvix_write_if_changed("${OUTPUT}" "${content}")
