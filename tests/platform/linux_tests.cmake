# The Linux platform's tests and the small screen program of the tmux test.
zolt_add_test(linux_platform_tests
  SOURCES linux_tables_test.cpp linux_presenter_test.cpp linux_backend_test.cpp linux_sound_test.cpp
          linux_capture_test.cpp linux_download_test.cpp
  LIBS zolt_linux zolt_sim zolt_replace util)
if(PULSE_SIMPLE_FOUND AND TARGET linux_platform_tests)
  target_compile_definitions(linux_platform_tests PRIVATE ZOLT_HAVE_PULSE)
endif()

add_executable(linux_boxapp linux_boxapp.cpp)
set_target_properties(linux_boxapp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(linux_boxapp PRIVATE zolt_linux)
