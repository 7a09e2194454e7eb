# Draws one picture of the interface from its SVG source (cmake -P).
#   -DRSVG=rsvg-convert -DSVG=<source> -DOUT=<png> -DWIDTH=<px> -DHEIGHT=<px>
#   [-DSTYLE=<name>+<name>... -DSTYLEDIR=<folder of the .css files> -DWORK=<folder>]
#   [-DLANG=en|zh]
set(args -w ${WIDTH} -h ${HEIGHT})
if(LANG)
  list(APPEND args --accept-language ${LANG})
endif()
if(STYLE)
  # rsvg-convert takes one stylesheet: join the variant's stylesheets.
  string(REPLACE "+" ";" styles "${STYLE}")
  string(MD5 tag "${OUT}")
  set(css "${WORK}/${tag}.css")
  file(WRITE "${css}" "")
  foreach(style IN LISTS styles)
    file(READ "${STYLEDIR}/${style}.css" text)
    file(APPEND "${css}" "${text}")
  endforeach()
  list(APPEND args --stylesheet "${css}")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${RSVG}" ${args} --output "${OUT}" "${SVG}" RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rsvg-convert failed for ${SVG}: ${error}")
endif()
