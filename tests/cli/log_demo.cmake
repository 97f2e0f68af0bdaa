# zelvocli log on the bundled capture: a complete log (banner, the messages,
# the close line) and a KML track, and a clear failure for a missing input.
execute_process(COMMAND ${ZELVOCLI} log --kml ${OUT}.kml --filter 2,41,255 ${INPUT} ${OUT}.gps
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zelvocli log failed: ${rc}")
endif()
file(READ ${OUT}.gps log)
foreach(part "ZelvoDemo Version 3.88 log file opened" "\nVuzAdi PC Time=" "\n41,0,4,1513,388800000,"
             "\n2,-2699800,-4300000,3850000," "\n$GPGGA,120000.00," "\nLog file closed ")
  string(FIND "${log}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "log lacks '${part}'")
  endif()
endforeach()
string(FIND "${log}" "\n4,1513," at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "MID 4 is not in the filter but was logged")
endif()
file(READ ${OUT}.kml kml)
string(REGEX MATCHALL "<Point>" marks "${kml}")
list(LENGTH marks n)
if(NOT n EQUAL 36)  # 30 geodetic fixes and 6 GGA sentences
  message(FATAL_ERROR "expected 36 point placemarks, got ${n}")
endif()
string(REGEX MATCHALL "<LineString>" lines "${kml}")
list(LENGTH lines n)
if(NOT n EQUAL 1)  # and the track as one line
  message(FATAL_ERROR "expected one track line, got ${n}")
endif()
execute_process(COMMAND ${ZELVOCLI} log ${INPUT}.missing ${OUT}.x.gps RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "cannot open")
  message(FATAL_ERROR "a missing input must fail clearly: ${rc} ${err}")
endif()
