# pcpsim against pyserial's RFC 2217 client (Debian's python3-serial).
include_guard(GLOBAL)
if(ZOLT_TESTS AND TARGET pcpsim)
  add_test(NAME peers.pcpsim_pyserial
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pcpsim_peer.py $<TARGET_FILE:pcpsim>)
  set_tests_properties(peers.pcpsim_pyserial PROPERTIES TIMEOUT 180)
  # One line: the busy refusal and the quiet limit.
  add_test(NAME peers.pcpsim_busy
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pcpsim_busy.py $<TARGET_FILE:pcpsim>)
  set_tests_properties(peers.pcpsim_busy PROPERTIES TIMEOUT 120)
  # What a caller can cost: memory under a client that never reads, the idle limit.
  add_test(NAME peers.pcpsim_bounds
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pcpsim_bounds.py $<TARGET_FILE:pcpsim>)
  set_tests_properties(peers.pcpsim_bounds PROPERTIES TIMEOUT 120)
  # No wake-ups while nothing happens.
  add_test(NAME peers.pcpsim_idle
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pcpsim_idle.py $<TARGET_FILE:pcpsim>)
  set_tests_properties(peers.pcpsim_idle PROPERTIES TIMEOUT 120)
endif()
