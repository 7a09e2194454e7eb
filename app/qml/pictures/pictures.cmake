# The interface's pictures, drawn at build time from the SVG sources listed in
# pictures.txt, for the resources ":/<resource>" (for example
# "qrc:/func/battery.png") and the program icon "://logo.ico". Included by
# app/qml/CMakeLists.txt; sets ZB310A_PICTURES_RCC (the compiled resource
# source) and ZB310A_PICTURES_DIR (the drawn pictures).
find_program(ZB310A_RSVG_CONVERT rsvg-convert)
if(NOT ZB310A_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) draws the interface's pictures: run scripts/setup.sh")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Drawn at twice the design size: sharp up to a 2x interface scale.
set(ZB310A_PICTURE_SCALE 2)
set(_src ${CMAKE_CURRENT_LIST_DIR})
set(_out ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(_work ${CMAKE_CURRENT_BINARY_DIR}/styles)
file(MAKE_DIRECTORY ${_work})
file(GLOB _styles ${_src}/styles/*.css)
file(GLOB _art ${_src}/art/*.svg)

set(_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
set(_pictures)
file(STRINGS ${_src}/pictures.txt _rows REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src}/pictures.txt)
foreach(_row IN LISTS _rows)
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_row}")
  list(LENGTH _fields _count)
  if(_count LESS 4)
    message(FATAL_ERROR "pictures.txt: bad row '${_row}'")
  endif()
  list(GET _fields 0 _name)
  list(GET _fields 1 _source)
  list(GET _fields 2 _width)
  list(GET _fields 3 _height)
  set(_style "")
  set(_lang "")
  if(_count GREATER 4)
    list(SUBLIST _fields 4 -1 _options)
    foreach(_option IN LISTS _options)
      if(_option MATCHES "^style=(.+)$")
        set(_style ${CMAKE_MATCH_1})
      elseif(_option MATCHES "^lang=(.+)$")
        set(_lang ${CMAKE_MATCH_1})
      else()
        message(FATAL_ERROR "pictures.txt: unknown option '${_option}' for ${_name}")
      endif()
    endforeach()
  endif()
  math(EXPR _w "${_width} * ${ZB310A_PICTURE_SCALE}")
  math(EXPR _h "${_height} * ${ZB310A_PICTURE_SCALE}")
  # Drawings may include other drawings of art/ (<image>): any change there
  # draws them again.
  add_custom_command(OUTPUT ${_out}/${_name}
    COMMAND ${CMAKE_COMMAND} -DRSVG=${ZB310A_RSVG_CONVERT} -DSVG=${_src}/${_source}
            -DOUT=${_out}/${_name} -DWIDTH=${_w} -DHEIGHT=${_h} -DSTYLE=${_style} -DLANG=${_lang}
            -DSTYLEDIR=${_src}/styles -DWORK=${_work}
            -P ${_src}/render-picture.cmake
    DEPENDS ${_src}/${_source} ${_styles} ${_art} ${_src}/render-picture.cmake
    VERBATIM)
  list(APPEND _pictures ${_out}/${_name})
  string(APPEND _qrc "    <file alias=\"${_name}\">${_out}/${_name}</file>\n")
endforeach()

# The program icon: the logo at the sizes trays and file managers ask for.
set(_logo_sizes 16 24 32 48 64 128 256)
set(_logo_pngs)
foreach(_size IN LISTS _logo_sizes)
  add_custom_command(OUTPUT ${_work}/logo-${_size}.png
    COMMAND ${CMAKE_COMMAND} -DRSVG=${ZB310A_RSVG_CONVERT} -DSVG=${_src}/art/logo.svg
            -DOUT=${_work}/logo-${_size}.png -DWIDTH=${_size} -DHEIGHT=${_size}
            -P ${_src}/render-picture.cmake
    DEPENDS ${_src}/art/logo.svg ${_src}/render-picture.cmake
    VERBATIM)
  list(APPEND _logo_pngs ${_work}/logo-${_size}.png)
endforeach()
add_custom_command(OUTPUT ${_out}/logo.ico
  COMMAND ${Python3_EXECUTABLE} ${_src}/make-ico.py ${_out}/logo.ico ${_logo_pngs}
  DEPENDS ${_logo_pngs} ${_src}/make-ico.py
  VERBATIM)
list(APPEND _pictures ${_out}/logo.ico)
string(APPEND _qrc "    <file alias=\"logo.ico\">${_out}/logo.ico</file>\n")
string(APPEND _qrc "</qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pictures.qrc CONTENT "${_qrc}")

add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_pictures.cpp
  COMMAND Qt5::rcc --name pictures --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_pictures.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/pictures.qrc
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pictures.qrc ${_pictures}
  VERBATIM)
set(ZB310A_PICTURES_RCC ${CMAKE_CURRENT_BINARY_DIR}/qrc_pictures.cpp)
set(ZB310A_PICTURES_DIR ${_out})
