# A PostgreSQL server of the tests' own (tests/results/pg_server.sh), started before the tests
# that need it and stopped after them, even when they fail (a CTest fixture). Its URL reaches
# the tests as ZR8_TEST_POSTGRES_URL through a launcher that reads the file the setup writes.
set(ZR8_POSTGRES_STATE ${CMAKE_BINARY_DIR}/postgres-test CACHE INTERNAL "")
set(ZR8_POSTGRES_SERVER ${PROJECT_SOURCE_DIR}/tests/results/pg_server.sh CACHE INTERNAL "")
set(ZR8_WITH_POSTGRES ${PROJECT_SOURCE_DIR}/tests/results/with_postgres.sh CACHE INTERNAL "")

function(zr8_add_postgres_fixture)
    add_test(NAME zr8_postgres_up COMMAND ${ZR8_POSTGRES_SERVER} start ${ZR8_POSTGRES_STATE})
    set_tests_properties(zr8_postgres_up PROPERTIES FIXTURES_SETUP zr8_postgres TIMEOUT 300)
    add_test(NAME zr8_postgres_down COMMAND ${ZR8_POSTGRES_SERVER} stop ${ZR8_POSTGRES_STATE})
    set_tests_properties(zr8_postgres_down PROPERTIES FIXTURES_CLEANUP zr8_postgres TIMEOUT 300)
endfunction()

# A GoogleTest program whose cases reach the server: each case runs through the launcher and
# needs the fixture. Each case works in a database of its own, so they run side by side; a case
# that stops a server starts one of its own for that.
function(zr8_postgres_test_program target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
        ${ZR8_WITH_POSTGRES} ${ZR8_POSTGRES_STATE}/url)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        PROPERTIES FIXTURES_REQUIRED zr8_postgres TIMEOUT 600)
endfunction()

# Any other command (a script) run the same way.
function(zr8_add_postgres_test name)
    add_test(NAME ${name} COMMAND ${ZR8_WITH_POSTGRES} ${ZR8_POSTGRES_STATE}/url ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED zr8_postgres
        TIMEOUT 600)
endfunction()
